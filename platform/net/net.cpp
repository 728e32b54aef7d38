/*
 * Answers pings either from a simulation on the game clock or with real ICMP echoes. Network::ping
 * hands out a shared record at once and the caller polls it. In the simulation the record waits in
 * pending_ until step finds it due; in real mode IcmpPingBackend opens a socket and gives it to a
 * thread that runs echo and fills in the record. A ping that gets no answer is never marked done,
 * so callers need a time limit of their own.
 */
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/threads/threads.h"

namespace rt {

namespace {

#ifndef __EMSCRIPTEN__  // a web page has no ICMP sockets
// The Internet checksum: 16-bit big-endian words are summed, the carries folded back in, and the
// result inverted. Folding repeats because it can carry again: 0x1ffff becomes 0x10000 and then 1.
// An odd last byte counts as the high half of a word.
std::uint16_t checksum(const void* data, std::size_t len) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < len; i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
  if (len & 1) sum += static_cast<std::uint32_t>(p[len - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return htons(static_cast<std::uint16_t>(~sum));
}

// One echo on an open socket; true with the round trip in `ms` when the
// matching reply came within the timeout.
bool echo(int fd, bool raw, const sockaddr_in& to, int timeoutMs, int& ms) {
  // Shared by all waiting threads, hence atomic; the number tells the replies of parallel pings
  // apart and wraps round after 65535.
  static std::atomic<std::uint16_t> nextSeq{1};
  const std::uint16_t seq = nextSeq++;
  const std::uint16_t ident = static_cast<std::uint16_t>(getpid() & 0xffff);
  unsigned char packet[64] = {};
  auto* h = reinterpret_cast<icmphdr*>(packet);
  h->type = ICMP_ECHO;
  h->code = 0;
  h->un.echo.id = htons(ident);  // a datagram socket replaces it with its own
  h->un.echo.sequence = htons(seq);
  std::memcpy(packet + sizeof(icmphdr), "pawclinic-probe", 15);
  // The field is part of the data summed, so it has to be zero while the sum is made.
  h->checksum = 0;
  h->checksum = checksum(packet, sizeof packet);
  const auto sentAt = std::chrono::steady_clock::now();
  if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) return false;
  for (;;) {
    // The time left is worked out anew on each turn, so unrelated packets cannot stretch the wait
    // beyond timeoutMs.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - sentAt).count();
    if (elapsed >= timeoutMs) return false;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(timeoutMs - elapsed)) <= 0) return false;
    unsigned char buf[1500];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n <= 0) continue;
    std::size_t off = 0;
    if (raw) {
      if (static_cast<std::size_t>(n) < sizeof(iphdr)) continue;
      // A raw socket delivers the IP header too. Its length field counts 4-byte words: 5 means the
      // ICMP part starts at byte 20.
      off = static_cast<std::size_t>(reinterpret_cast<const iphdr*>(buf)->ihl) * 4;
    }
    if (static_cast<std::size_t>(n) < off + sizeof(icmphdr)) continue;
    const auto* r = reinterpret_cast<const icmphdr*>(buf + off);
    if (r->type != ICMP_ECHOREPLY || ntohs(r->un.echo.sequence) != seq) continue;
    // Only a raw socket needs this test, as it also receives replies meant for other processes. On
    // a datagram socket the kernel has put in its own id, so comparing with `ident` would reject
    // good replies.
    if (raw && ntohs(r->un.echo.id) != ident) continue;
    ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - sentAt).count());
    return true;
  }
}
#endif

}  // namespace

// Destroying a joinable std::thread ends the program, so each is joined first; this can take as
// long as the pings still waiting.
IcmpPingBackend::~IcmpPingBackend() {
  for (auto& e : threads_)
    if (e.thread.joinable()) e.thread.join();
}

void IcmpPingBackend::joinFinished() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->finished->load()) {
      // The flag is the thread's last step, so this join hardly waits.
      it->thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t IcmpPingBackend::threadsHeld() const { return threads_.size(); }

std::string IcmpPingBackend::lastSocketKind() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastKind_;
}

// Runs on the caller's thread and returns without waiting for a reply. On every early return the
// record stays untouched, with done false and time -1.
void IcmpPingBackend::start(const Ping& ping) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  if (inet_pton(AF_INET, ping->ip.c_str(), &to.sin_addr) != 1) {
    log_.warning("ping: '" + ping->ip + "' is not an IPv4 address; no answer");
    return;
  }
#ifdef __EMSCRIPTEN__
  if (!warned_) {
    log_.warning("ping: a web page cannot send ICMP echoes; pings get no answer");
    warned_ = true;
  }
  (void)timeoutMs_;
  return;
#else
  bool raw = false;
  // The datagram kind comes first because it needs no privilege where the system permits it.
  // SOCK_CLOEXEC keeps the descriptor out of programs the game starts.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw = fd >= 0;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastKind_ = fd < 0 ? "none" : (raw ? "raw" : "datagram");
  }
  if (fd < 0) {
    if (!warned_) {
      log_.warning("ping: this system allows neither datagram nor raw ICMP sockets; pings get no answer");
      warned_ = true;
    }
    return;
  }
  // Finished threads are joined here, so the list stays as short as the
  // pings still waiting for their answer.
  joinFinished();
  // Shared between the thread and its list entry, so the flag stays valid while entries move
  // within the vector.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // All captures are copies, and `this` is not among them; the shared record lives on even if the
  // caller drops its ping.
  std::thread t = startThread([fd, raw, to, ping, finished, timeout = timeoutMs_] {
    int ms = 0;
    if (echo(fd, raw, to, timeout, ms)) {
      // The time is stored before the flag, so a reader that sees done also sees the reply time.
      ping->time = ms;
      ping->done = true;
    }
    close(fd);
    finished->store(true);
  });
  if (!t.joinable()) {
    // The thread that would have closed the socket never ran, so it is closed here.
    close(fd);
    if (!warnedNoThread_) {
      log_.warning("ping: no thread could be started to wait for the answer; this ping gets none");
      warnedNoThread_ = true;
    }
    return;
  }
  threads_.push_back({std::move(t), std::move(finished)});
#endif
}

Network::Network(World& world) : world_(world) {}
Network::~Network() = default;

void Network::useRealPing(bool real) {
  real_ = real;
  // The backend is kept when the simulation is switched back on, so pings already under way can
  // still finish.
  if (real_ && !icmp_) icmp_ = std::make_unique<IcmpPingBackend>(world_.log());
}

const char* Network::backendName() const { return real_ ? "icmp" : "simulated"; }

Ping Network::ping(const std::string& ip) {
  auto p = std::make_shared<PingRecord>();
  p->ip = ip;
  if (real_) {
    ++sent_;
    icmp_->start(p);
  } else if (reachable_ && replyMs_ >= 0) {
    // A reply time of 30 ms falls due 0.03 s of game time from now. A negative time or an
    // unreachable network queues nothing.
    pending_.push_back({world_.clock().time() + replyMs_ / 1000.0, p, replyMs_});
  }
  return p;
}

void Network::step(World& world, FramePhase phase) {
  if (phase != FramePhase::EveryFrame || pending_.empty()) return;
  const double now = world.clock().time();
  for (auto it = pending_.begin(); it != pending_.end();) {
    // The small allowance lets a reply come in the frame meant for it even if the summed clock
    // falls a rounding error short.
    if (now + Clock::kEpsilon >= it->due) {
      it->ping->time = it->ms;
      it->ping->done = true;
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace rt
