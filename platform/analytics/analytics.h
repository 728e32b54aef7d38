// Analytics: design and custom events go first to a durable queue in the
// data folder, then, when a collector is configured and the player's consent
// allows it, a background thread posts them in signed batches to the
// collector (the GameAnalytics collection protocol, REST version 2).
//
// Without a collector address, a game key and a secret key nothing is sent:
// events are only queued and written to the log. The keys are never logged
// nor dumped. The user id is a random id made once per installation and
// kept in the data folder.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

// The largest queue and batch the settings allow.
inline constexpr int kMaxQueueLimit = 1000000;
inline constexpr int kMaxBatchSize = 1000;

struct AnalyticsSettings {
  std::string collector;  // "https://api.gameanalytics.com" (http:// only for loopback)
  std::string gameKey;
  std::string secretKey;
  std::string build = "0.1.0";
  int queueLimit = 1000;     // unsent events kept; a full queue drops the oldest
  int batchSize = 50;        // events per request
  bool gzip = true;          // compress request bodies
  double retryFirst = 1;     // backoff after a failed request, doubled up to retryMax (seconds)
  double retryMax = 300;
  double sendInterval = 2;   // how long the sender gathers events before a batch (seconds)
  double requestTimeout = 10;
  double flushOnQuit = 2;    // how long quitting waits for the last events to go (seconds)

  // Reads a JSON object file over these values (missing file: unchanged).
  // Returns one line for a file that is there but unusable, naming the
  // file and, for a bad value, its line and field; the caller stops the
  // start on it (the file is a person's).
  std::string readFile(const std::string& path);
  bool canSend() const { return !collector.empty() && !gameKey.empty() && !secretKey.empty(); }
};

// Reads analytics/identity.json as the game writes it: a user id (a UUID)
// and a session count from 1. Empty when it is one, else what is wrong.
std::string readIdentity(const std::string& text, std::string& userId, int& sessionNum);

// Checks a collector address: https://, or http:// to a loopback host.
// Empty when fine, else what is wrong.
std::string checkCollectorAddress(const std::string& address);

// One queued event: its sequence number (increasing for the installation)
// and its JSON text, as posted.
struct QueuedEvent {
  std::uint64_t seq = 0;
  std::string name;
  std::string json;
};

// The durable queue: one event per line in <folder>/queue.jsonl (appended
// and never rewritten while running) and the sequence number of the first
// event still to send in <folder>/queue.sent. A crash or kill at any time
// loses nothing that was queued: an event the collector had taken but whose
// acknowledgement was not yet stored is sent again.
class EventQueue {
 public:
  // Opens (and compacts) the queue. `notes` receives lines for the log.
  bool open(const std::string& folder, int limit, std::vector<std::string>& notes);
  // Appends one event; drops the oldest unsent when over the limit (one
  // note the first time). Safe from any thread.
  QueuedEvent push(const std::string& name, const std::string& jsonWithoutSeq, std::vector<std::string>& notes);
  // Up to `n` of the oldest unsent events.
  std::vector<QueuedEvent> peek(std::size_t n) const;
  // Marks every event up to and including `seq` as sent, durably.
  void acknowledge(std::uint64_t seq);
  // Makes appended lines durable (fdatasync).
  void sync();
  std::size_t size() const;
  ~EventQueue();

 private:
  static bool writeWatermark(const std::string& folder, std::uint64_t value);
  mutable std::mutex mu_;
  std::string folder_;
  int fd_ = -1;
  int limit_ = 1000;
  std::uint64_t nextSeq_ = 1;
  std::uint64_t firstLive_ = 1;
  std::uint64_t storedFirstLive_ = 1;
  std::deque<QueuedEvent> live_;
  bool warnedFull_ = false;
  bool unsynced_ = false;  // lines written to the queue file since the last fdatasync
};

// What a post returned.
struct HttpReply {
  long status = 0;     // 0: no answer (connection refused, timeout ...)
  std::string body;
  std::string error;
};
// Posts `body` with the given headers; follows no redirect; http(s) only.
// A set `abort` flag ends the request early.
HttpReply httpPost(const std::string& url, const std::string& body,
                   const std::vector<std::string>& headers, double timeoutSeconds,
                   const std::atomic<bool>* abort = nullptr);

// base64(HMAC-SHA256(key, data)); empty when libcrypto cannot be opened.
std::string hmacSha256Base64(const std::string& key, const std::string& data);
// gzip-compresses `data`.
std::string gzipCompress(const std::string& data);

class Analytics : public WorldSystem {
 public:
  explicit Analytics(World& world);
  ~Analytics() override;

  // Sets where the queue lives and what the collector is. Starts the
  // background sender. Call once, before events.
  void configure(const AnalyticsSettings& settings, const std::string& dataFolder);
  bool configured() const { return configured_; }
  // True when a collector and keys are set (the keys themselves are never
  // handed out).
  bool sendingConfigured() const { return settings_.canSend(); }

  // The game's initialisation request; events are reported only after it.
  void initialize();
  bool initializeRequested() const { return initRequested_; }

  // A design event: its name is the event id.
  void designEvent(const std::string& name, double value = 0);
  // A custom event with optional string parameters.
  void customEvent(const std::string& name, const std::map<std::string, std::string>& params = {});

  // Whether the stored consent allows sending; nothing is sent while it is false.
  void setConsent(bool allowed) { consent_ = allowed; wake(); }
  bool consent() const { return consent_; }

  const std::string& userId() const { return userId_; }
  const std::string& sessionId() const { return sessionId_; }
  std::size_t queued() const { return queue_.size(); }
  // Names of the events the collector has accepted (this run).
  const std::vector<std::string>& sentNames() const { return sentNames_; }

  // Waits up to `seconds` of real time for the queue to empty (tests, shutdown).
  bool flush(double seconds);
  // Ends the sender (also on destruction), after waiting up to the
  // flushOnQuit setting for the queue to empty when sending is possible.
  void stop();

  void step(World& world, FramePhase phase) override;

 private:
  void queueEvent(const std::string& name, const std::string& fields);
  std::string annotations(const char* category) const;
  void senderLoop();
  bool sendInit();
  bool sendBatch(const std::vector<QueuedEvent>& batch, long& status);
  void note(std::string line);
  // Has the sender post what may be posted now rather than at the end of
  // its gathering interval (or its backoff): when consent is given, at
  // initialisation, and for a flush. Queued events do not wake it: they
  // gather for the sendInterval setting.
  void wake();

  World& world_;
  AnalyticsSettings settings_;
  bool configured_ = false;
  bool initRequested_ = false;
  std::atomic<bool> consent_{false};
  EventQueue queue_;
  std::string userId_, sessionId_, osVersion_;
  int sessionNum_ = 1;
  bool sessionStarted_ = false;

  std::thread sender_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool wakeRequested_ = false;  // wake(): post now, without waiting out the gathering interval
  std::vector<std::string> notes_;         // log lines from the sender, drained on the main thread
  std::vector<std::string> justSent_;      // accepted names, drained on the main thread
  std::vector<std::string> sentNames_;
  std::atomic<bool> initDone_{false};
  std::atomic<bool> abort_{false};
  std::string lastProblem_;  // sender thread only
  std::atomic<bool> initRequestedFlag_{false};
  std::atomic<bool> disabledByCollector_{false};
};

}  // namespace rt
