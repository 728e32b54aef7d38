#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/analytics/analytics.h"
#include "platform/json/json_read.h"
#include "platform/store/store.h"

namespace rt {

namespace {
// The event text must itself be valid JSON, since parse throws otherwise. dump escapes line breaks
// inside strings, so an event stays on one line, and the replace handler substitutes invalid UTF-8
// in a name instead of throwing.
std::string lineOf(const QueuedEvent& e) {
  nlohmann::json j;
  j["seq"] = e.seq;
  j["name"] = e.name;
  j["event"] = nlohmann::json::parse(e.json);
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
}  // namespace

EventQueue::~EventQueue() {
  if (fd_ >= 0) {
    // Lines written since the last sync are made durable; none: nothing to
    // wait for.
    if (unsynced_) ::fdatasync(fd_);
    ::close(fd_);
  }
}

namespace {

// Sequence numbers stay below this (exact as a JSON number anywhere, and
// never near wrapping): a larger one can only come from damage.
constexpr std::uint64_t kMaxSeq = std::uint64_t{1} << 53;

// queue.sent as the game writes it: a number from 1, a new line after it.
std::optional<std::uint64_t> readWatermark(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
  if (end == 0 || end > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (v < 1 || v > kMaxSeq) return std::nullopt;
  return v;
}

// One line of queue.jsonl as the game writes it.
std::optional<QueuedEvent> readLine(const std::string& line) {
  const JsonRead read = readJson(line);
  if (!read.ok() || !read.value.is_object()) return std::nullopt;
  const nlohmann::json& j = read.value;
  if (!j.contains("seq") || !j.contains("name") || !j.contains("event")) return std::nullopt;
  const auto seq = jsonInteger<std::uint64_t>(j["seq"]);
  if (!seq || *seq < 1 || *seq >= kMaxSeq || !j["name"].is_string() || !j["event"].is_object())
    return std::nullopt;
  return QueuedEvent{*seq, j["name"].get<std::string>(),
                     j["event"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// Moves a damaged file of the queue aside; the note says where.
std::string setAside(const std::string& file) {
  std::string moved, error;
  if (moveAside(file, moved, error)) return "moved it to " + moved;
  return "it could not be moved aside (" + error + ")";
}

}  // namespace

bool EventQueue::open(const std::string& folder, int limit, std::vector<std::string>& notes) {
  std::lock_guard lock(mu_);
  folder_ = folder;
  limit_ = limit > 0 ? limit : 1;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  // A missing watermark means nothing was acknowledged yet.
  std::string text;
  firstLive_ = 1;
  const std::string sentFile = folder + "/queue.sent";
  if (readFile(sentFile, text) == ReadResult::Ok) {
    if (auto v = readWatermark(text)) {
      firstLive_ = *v;
    } else {
      notes.push_back("analytics: " + sentFile + " is damaged; " + setAside(sentFile) +
                      " and kept every queued event (some may be sent twice)");
    }
  }
  storedFirstLive_ = firstLive_;
  nextSeq_ = firstLive_;

  std::string content;
  const std::string queueFile = folder + "/queue.jsonl";
  const ReadResult r = readFile(queueFile, content);
  if (r == ReadResult::Failed) {
    notes.push_back("analytics: cannot read the queue in " + folder + "; events are kept in memory only");
    return false;
  }
  std::istringstream in(content);
  std::string line;
  int damaged = 0;
  bool unordered = false;
  std::uint64_t last = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::optional<QueuedEvent> e = readLine(line);
    if (!e) {
      ++damaged;  // a line cut short by a power loss, or worse
      continue;
    }
    if (e->seq <= last) unordered = true;
    last = std::max(last, e->seq);
    if (e->seq >= nextSeq_) nextSeq_ = e->seq + 1;
    if (e->seq >= firstLive_) live_.push_back(std::move(*e));
  }
  if (unordered) {
    // Oldest first, each number once, as the sender and the limit expect.
    std::stable_sort(live_.begin(), live_.end(),
                     [](const QueuedEvent& a, const QueuedEvent& b) { return a.seq < b.seq; });
    live_.erase(std::unique(live_.begin(), live_.end(),
                            [](const QueuedEvent& a, const QueuedEvent& b) { return a.seq == b.seq; }),
                live_.end());
  }
  if (damaged || unordered) {
    // The good events are written again below; the file as it was is kept
    // for a look.
    std::string what;
    if (damaged) what = std::to_string(damaged) + " damaged line(s)";
    if (unordered) what += std::string(what.empty() ? "" : " and ") + "lines out of order";
    notes.push_back("analytics: " + queueFile + " is damaged (" + what + "); " + setAside(queueFile) +
                    " and kept its " + std::to_string(live_.size()) + " good event(s)");
  }
  std::size_t dropped = 0;
  while (live_.size() > static_cast<std::size_t>(limit_)) {
    live_.pop_front();
    ++dropped;
  }
  if (dropped) {
    notes.push_back("analytics: the queue is full (" + std::to_string(limit_) + " events); dropped the " +
                    std::to_string(dropped) + " oldest");
    warnedFull_ = true;
  }
  if (!live_.empty()) firstLive_ = live_.front().seq;
  else firstLive_ = nextSeq_;

  // Compact: only unsent events stay. The watermark is stored first, so a
  // kill between the two writes still leaves a consistent pair.
  std::string kept;
  for (const auto& e : live_) kept += lineOf(e);
  std::string error;
  if (firstLive_ != storedFirstLive_ && writeWatermark(folder_, firstLive_)) storedFirstLive_ = firstLive_;
  if (!writeFileAtomic(folder + "/queue.jsonl", kept, &error))
    notes.push_back("analytics: cannot compact the queue: " + error);

  fd_ = ::open((folder + "/queue.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    notes.push_back("analytics: cannot open the queue in " + folder + " (" + std::strerror(errno) +
                    "); events are kept in memory only");
    return false;
  }
  return true;
}

QueuedEvent EventQueue::push(const std::string& name, const std::string& json, std::vector<std::string>& notes) {
  std::lock_guard lock(mu_);
  QueuedEvent e{nextSeq_++, name, json};
  if (fd_ >= 0) {
    // A plain write reaches the page cache at once: a crash or kill of the
    // game after this line loses nothing. The sender syncs it to the disk.
    const std::string line = lineOf(e);
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        notes.push_back(std::string("analytics: cannot write the queue (") + std::strerror(errno) + ")");
        break;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    unsynced_ = true;
  }
  live_.push_back(e);
  if (live_.size() > static_cast<std::size_t>(limit_)) {
    live_.pop_front();
    firstLive_ = live_.front().seq;
    if (!warnedFull_) {
      notes.push_back("analytics: the queue is full (" + std::to_string(limit_) +
                      " events); the oldest are dropped");
      warnedFull_ = true;
    }
  }
  return e;
}

std::vector<QueuedEvent> EventQueue::peek(std::size_t n) const {
  std::lock_guard lock(mu_);
  std::vector<QueuedEvent> out;
  for (std::size_t i = 0; i < live_.size() && i < n; ++i) out.push_back(live_[i]);
  return out;
}

void EventQueue::acknowledge(std::uint64_t seq) {
  {
    std::lock_guard lock(mu_);
    while (!live_.empty() && live_.front().seq <= seq) live_.pop_front();
    // With 5, 6 and 7 queued, acknowledging 6 leaves the watermark at 7, and acknowledging 7 moves
    // it to 8. The max stops a late, lower acknowledgement from moving an empty queue backwards.
    firstLive_ = live_.empty() ? std::max(firstLive_, seq + 1) : live_.front().seq;
    if (live_.empty()) warnedFull_ = false;
  }
  sync();
}

void EventQueue::sync() {
  int fd;
  std::uint64_t value;
  std::string folder;
  bool written = false;
  {
    std::lock_guard lock(mu_);
    fd = fd_;
    value = firstLive_;
    folder = folder_;
    if (value == storedFirstLive_) folder.clear();
    // Cleared before the sync: a line written meanwhile marks it again.
    written = unsynced_;
    unsynced_ = false;
  }
  if (fd >= 0 && written) ::fdatasync(fd);
  if (writeWatermark(folder, value)) {
    std::lock_guard lock(mu_);
    storedFirstLive_ = std::max(storedFirstLive_, value);
  }
}

bool EventQueue::writeWatermark(const std::string& folder, std::uint64_t value) {
  return !folder.empty() && writeFileAtomic(folder + "/queue.sent", std::to_string(value) + "\n");
}

std::size_t EventQueue::size() const {
  std::lock_guard lock(mu_);
  return live_.size();
}

}  // namespace rt
