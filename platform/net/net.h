// Network reachability and the ping service. Both are simulated by default:
// the reachability flag and the reply time come from settings and no packet
// is sent. A setting (or --real-ping) switches the ping to a real ICMP echo:
// a datagram ICMP socket where the system allows it, a raw socket where the
// process is privileged, otherwise the ping never answers (one log line).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

// One ping: the target, a done flag and the reply time in whole
// milliseconds (-1 while there is none). The done flag and time may be
// written by another thread; readers poll them.
struct PingRecord {
  std::string ip;
  std::atomic<bool> done{false};
  std::atomic<int> time{-1};
  bool isDone() const { return done.load(); }
  int replyTime() const { return time.load(); }
};
using Ping = std::shared_ptr<PingRecord>;

class PingBackend {
 public:
  virtual ~PingBackend() = default;
  virtual const char* name() const = 0;
  virtual void start(const Ping& ping) = 0;
  virtual void step(World&) {}
};

// Sends one ICMP echo request per ping on a thread of its own and waits up
// to `timeoutMs` for the reply. Never blocks the caller.
class IcmpPingBackend : public PingBackend {
 public:
  explicit IcmpPingBackend(Log& log, int timeoutMs = 2000) : log_(log), timeoutMs_(timeoutMs) {}
  ~IcmpPingBackend() override;
  const char* name() const override { return "icmp"; }
  void start(const Ping& ping) override;
  // Which socket the last ping used: "datagram", "raw" or "none".
  std::string lastSocketKind() const;
  // Threads not yet joined: those of the pings still waiting, and of those
  // that finished since the last ping started.
  std::size_t threadsHeld() const;

 private:
  Log& log_;
  int timeoutMs_;
  mutable std::mutex mutex_;
  std::string lastKind_ = "none";
  bool warned_ = false;
  bool warnedNoThread_ = false;
  // One thread per ping, on the caller's thread's list; `finished` is set
  // by the thread as its last step.
  struct Waiter {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void joinFinished();
  std::vector<Waiter> threads_;
};

class Network : public WorldSystem {
 public:
  explicit Network(World& world);
  ~Network() override;

  // The platform's "the device has a network" flag.
  bool reachable() const { return reachable_; }
  void setReachable(bool r) { reachable_ = r; }

  // Simulated replies: reply time in milliseconds, or -1 for no answer.
  int simulatedReplyMs() const { return replyMs_; }
  void setSimulatedReplyMs(int ms) { replyMs_ = ms; }

  // Switches between the simulation (default) and real ICMP echoes.
  void useRealPing(bool real);
  bool realPing() const { return real_; }
  const char* backendName() const;

  // Starts a ping; poll the record's done flag.
  Ping ping(const std::string& ip);
  std::size_t pingsSent() const { return sent_; }

  void step(World& world, FramePhase phase) override;

 private:
  struct Pending {
    double due;
    Ping ping;
    int ms;
  };
  World& world_;
  bool reachable_ = true;
  int replyMs_ = 30;
  bool real_ = false;
  std::unique_ptr<IcmpPingBackend> icmp_;
  std::vector<Pending> pending_;
  std::size_t sent_ = 0;
};

}  // namespace rt
