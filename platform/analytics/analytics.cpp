/*
 * Queues game events under the data folder and posts them in signed batches to a collector from a
 * background thread. configure() opens the queue, settles the user id and starts the thread;
 * sending also needs consent and a call of initialize(). The game's side pushes events and
 * senderLoop() takes them out. The thread reports back through notes_ and justSent_, guarded by
 * mu_, and step() moves both to the log and the journal on its caller's thread.
 */
#include "platform/analytics/analytics.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/json/json_read.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/threads/threads.h"

namespace rt {

using json = nlohmann::json;

namespace {

// A random version-4 UUID from the system's entropy (never the game's seeded
// random source, which replays the same numbers on every machine).
std::string randomUuid() {
  std::random_device rd;
  unsigned char b[16];
  for (int i = 0; i < 16; i += 4) {
    // Each draw fills four bytes, lowest first, so four draws make the 16.
    const unsigned v = rd();
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
  }
  // The version goes into the high four bits of byte 6 and the variant into the top two bits of
  // byte 8; the other bits stay random. For example 0xa7 becomes 0x47 here, and 0xff becomes 0xbf
  // on the next line.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  // 32 hex digits, 4 dashes and the closing zero make 37.
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

// Keeps the first two numbers of the kernel release: "6.1.0-13" gives "linux 6.1". A number that
// cannot be read stays 0, so the text keeps its form.
std::string osVersion() {
  utsname u{};
  if (::uname(&u) != 0) return "linux 0.0";
  int major = 0, minor = 0;
  std::sscanf(u.release, "%d.%d", &major, &minor);
  return "linux " + std::to_string(major) + "." + std::to_string(minor);
}

long long unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The IPv6 address is compared with its brackets, because checkCollectorAddress() cuts the host
// out that way.
bool loopbackHost(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

}  // namespace

// Returns an empty text on success, otherwise the reason. The outputs are cleared first and filled
// only after the last check, so a refused file never leaves half an identity behind.
std::string readIdentity(const std::string& text, std::string& userId, int& sessionNum) {
  userId.clear();
  sessionNum = 0;
  const JsonRead read = readJson(text);
  if (!read.ok()) return read.problem;
  const json& j = read.value;
  if (!j.is_object()) return "not a JSON object";
  if (!j.contains("user_id") || !j["user_id"].is_string()) return "no user_id";
  const std::string id = j["user_id"].get<std::string>();
  // The game writes a UUID; anything else (empty, a page of text, control
  // characters) would go into every event.
  if (id.empty() || id.size() > 64 ||
      id.find_first_not_of("0123456789abcdefABCDEF-") != std::string::npos)
    return "user_id is not an id";
  if (!j.contains("session_num")) return "no session_num";
  // Zero is refused because configure() raises the count before storing it, so a stored count is
  // at least 1.
  const auto n = jsonIntegerIn<int>(j["session_num"], 1, std::numeric_limits<int>::max());
  if (!n) return "session_num is not a count of sessions";
  userId = id;
  sessionNum = *n;
  return {};
}

// Returns an empty text when the address is acceptable, otherwise the reason. An empty address
// passes, as running without a collector is allowed.
std::string checkCollectorAddress(const std::string& address) {
  if (address.empty()) return {};
  std::string rest;
  bool plain = false;
  if (address.rfind("https://", 0) == 0) rest = address.substr(8);
  else if (address.rfind("http://", 0) == 0) {
    rest = address.substr(7);
    plain = true;
  } else {
    return "the collector address must start with https://";
  }
  // Read as unsigned, so that bytes above 0x7f, as in UTF-8 text, are not taken for negative
  // values and refused as control characters.
  for (unsigned char c : address)
    if (c <= ' ' || c == 0x7f) return "the collector address holds spaces or control characters";
  std::string host = rest.substr(0, rest.find('/'));
  // Must come before the port is cut off: in "user:word@host" the cut at the first colon would
  // leave "user" and hide the @.
  if (host.find('@') != std::string::npos) return "the collector address must not hold a user name";
  if (host.empty()) return "the collector address has no host";
  // Takes off the port: "localhost:8080" gives "localhost". Inside brackets the colons belong to
  // the address, so "[::1]:8080" is cut after the bracket and gives "[::1]".
  if (host.front() != '[') host = host.substr(0, host.find(':'));
  else host = host.substr(0, host.find(']') + 1);
  if (plain && !loopbackHost(host)) return "http:// is only allowed to this machine (use https://)";
  return {};
}

// Returns an empty text when all is well, otherwise the problem. A missing file is no problem, and
// a missing field keeps the value it had.
std::string AnalyticsSettings::readFile(const std::string& path) {
  std::string content, why;
  // Qualified because this method's own name hides the free function.
  const ReadResult r = rt::readFile(path, content, &why);
  if (r == ReadResult::Missing) return {};
  if (r == ReadResult::Failed) return path + ": cannot be read (" + why + ")";
  const JsonRead read = readJson(content);
  if (!read.ok()) return path + ": " + read.problem;
  const json& j = read.value;
  if (!j.is_object()) return path + ": expected a JSON object";
  // The first problem, named by its line and field; the values read so far
  // do not matter, as the start stops on it.
  std::string problem;
  auto bad = [&](const char* key, const std::string& what) {
    if (problem.empty()) problem = jsonFieldProblem(path, content, {key}, what);
  };
  auto str = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (j[key].is_string()) out = j[key].get<std::string>();
    else bad(key, "must be a text");
  };
  auto whole = [&](const char* key, int& out, int lo, int hi) {
    if (!j.contains(key)) return;
    if (auto v = jsonIntegerIn<int>(j[key], lo, hi)) out = *v;
    else bad(key, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  };
  auto seconds = [&](const char* key, double& out, int lo, int hi) {
    if (!j.contains(key)) return;
    if (auto v = jsonNumberIn(j[key], lo, hi)) out = *v;
    else bad(key, "must be a number of seconds from " + std::to_string(lo) + " to " + std::to_string(hi));
  };
  str("collector", collector);
  str("gameKey", gameKey);
  str("secretKey", secretKey);
  str("build", build);
  whole("queueLimit", queueLimit, 1, kMaxQueueLimit);
  whole("batchSize", batchSize, 1, kMaxBatchSize);
  seconds("retryFirst", retryFirst, 0, 86400);
  seconds("retryMax", retryMax, 0, 86400);
  seconds("sendInterval", sendInterval, 0, 3600);
  seconds("requestTimeout", requestTimeout, 1, 600);
  seconds("flushOnQuit", flushOnQuit, 0, 60);
  if (j.contains("gzip")) {
    if (j["gzip"].is_boolean()) gzip = j["gzip"].get<bool>();
    else bad("gzip", "must be true or false");
  }
  while (!collector.empty() && collector.back() == '/') collector.pop_back();
  // Runs once the trailing slashes are gone; sendInit() and sendBatch() append a path that begins
  // with one. A refused address is also cleared, so it is not used even if the caller goes on.
  if (std::string wrong = checkCollectorAddress(collector); !wrong.empty()) {
    bad("collector", "is refused: " + wrong);
    collector.clear();
  }
  return problem;
}

Analytics::Analytics(World& world) : world_(world) {}

Analytics::~Analytics() { stop(); }

void Analytics::configure(const AnalyticsSettings& settings, const std::string& dataFolder) {
  // A second call is ignored. The sender thread reads settings_ without the lock, so they must not
  // change once it runs.
  if (configured_) return;
  configured_ = true;
  settings_ = settings;
  const std::string folder = dataFolder + "/analytics";
  std::vector<std::string> notes;
  queue_.open(folder, settings_.queueLimit, notes);
  for (auto& n : notes) world_.log().warning(n);

  // The installation's random user id and the session count. A file that
  // cannot be read as the game writes it is moved aside and made anew.
  const std::string idFile = folder + "/identity.json";
  std::string content, problem;
  json id = json::object();
  switch (readFile(idFile, content, &problem)) {
    // userId_ stays empty here, which makes the code below create an id.
    case ReadResult::Missing:
      break;
    // The file is not moved aside in this case; the write below tries to replace it.
    case ReadResult::Failed:
      world_.log().warning("analytics: cannot read " + idFile + " (" + problem + "); a new user id is made");
      break;
    case ReadResult::Ok: {
      problem = readIdentity(content, userId_, sessionNum_);
      if (problem.empty()) break;
      std::string moved, error;
      if (moveAside(idFile, moved, error))
        world_.log().warning("analytics: " + idFile + " is damaged (" + problem + "); moved it to " + moved +
                             " and made a new user id");
      else
        world_.log().warning("analytics: " + idFile + " is damaged (" + problem + ") and cannot be moved aside (" +
                             error + "); a new user id is made");
      userId_.clear();
      sessionNum_ = 0;
    }
  }
  // The count goes back to 0 with a new id, so the increment below makes this session number 1.
  if (userId_.empty()) userId_ = randomUuid(), sessionNum_ = 0;
  // The count stops at the largest number it can hold rather than wrap.
  if (sessionNum_ < std::numeric_limits<int>::max()) ++sessionNum_;
  id["user_id"] = userId_;
  id["session_num"] = sessionNum_;
  std::string error;
  // A failed write is only a warning: this run still uses the id and count it has in memory.
  if (!writeFileAtomic(idFile, id.dump(2) + "\n", &error))
    world_.log().warning("analytics: cannot store the user id: " + error);
  sessionId_ = randomUuid();
  osVersion_ = osVersion();

  if (settings_.canSend())
    world_.log().info("analytics: events are sent to " + settings_.collector);
  else
    world_.log().info("analytics: no collector configured; events are only queued and logged");
#ifdef __EMSCRIPTEN__
  // The browser build has no threads to post from: events stay queued.
  return;
#endif
  if (!settings_.canSend()) return;
  // Started last, when settings_ and osVersion_, which the thread reads without the lock, have
  // their final values.
  sender_ = startThread([this] { senderLoop(); });
  if (!sender_.joinable())
    world_.log().warning("analytics: no thread could be started to send events; they stay queued for a later run");
}

// Call configure() first: without it no session start is queued, and a later call returns at once.
// initRequestedFlag_ is what senderLoop() and stop() test. The event is queued before wake(), so
// the woken thread finds it.
void Analytics::initialize() {
  if (initRequested_) return;
  initRequested_ = true;
  initRequestedFlag_ = true;
  if (!sessionStarted_ && configured_) {
    sessionStarted_ = true;
    queueEvent("session start", annotations("user"));
  }
  wake();
}

// Builds the fields the events have in common, fixed at queueing time: an event sent in a later
// run keeps its own time, session and build.
std::string Analytics::annotations(const char* category) const {
  json j;
  j["category"] = category;
  j["v"] = 2;
  j["user_id"] = userId_;
  j["session_id"] = sessionId_;
  j["session_num"] = sessionNum_;
  j["client_ts"] = unixNow();
  j["sdk_version"] = "rest api v2";
  j["os_version"] = osVersion_;
  j["manufacturer"] = "unknown";
  j["device"] = "unknown";
  j["platform"] = "linux";
  j["build"] = settings_.build;
  return j.dump();
}

void Analytics::designEvent(const std::string& name, double value) {
  json j = json::parse(annotations("design"));
  j["event_id"] = name;
  j["value"] = value;
  // The name may hold bytes that are not valid UTF-8, on which a plain dump() throws; this mode
  // writes the replacement character instead.
  queueEvent(name, j.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Uses the same category as designEvent() but carries no value. The parameters become texts in
// custom_fields, which is left out when there are none.
void Analytics::customEvent(const std::string& name, const std::map<std::string, std::string>& params) {
  json j = json::parse(annotations("design"));
  j["event_id"] = name;
  if (!params.empty()) {
    json fields = json::object();
    for (const auto& [k, v] : params) fields[k] = v;
    j["custom_fields"] = fields;
  }
  queueEvent(name, j.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The queue hands its complaints back as lines, which are logged here. Before configure() no queue
// is open, so the push is skipped.
void Analytics::queueEvent(const std::string& name, const std::string& fields) {
  std::vector<std::string> notes;
  if (configured_) queue_.push(name, fields, notes);
  for (auto& n : notes) world_.log().warning(n);
  world_.log().info("analytics: queued \"" + name + "\"");
  world_.system<Journal>().add("analytics.queued", name);
}

// The flag is set under the lock, so a wake that comes while the thread is posting is not lost:
// its next wait ends at once.
void Analytics::wake() {
  std::lock_guard lock(mu_);
  wakeRequested_ = true;
  cv_.notify_all();
}

// Leaves a log line for step() to write. The caller must not hold mu_, which is taken here.
void Analytics::note(std::string line) {
  std::lock_guard lock(mu_);
  notes_.push_back(std::move(line));
}

// Both lists are swapped out under the lock and worked through after it is released, so the sender
// does not wait for the log or the journal.
void Analytics::step(World& world, FramePhase phase) {
  if (phase != FramePhase::EveryFrame) return;
  std::vector<std::string> notes, sent;
  {
    std::lock_guard lock(mu_);
    notes.swap(notes_);
    sent.swap(justSent_);
  }
  for (auto& n : notes) world.log().info(n);
  for (auto& s : sent) {
    sentNames_.push_back(s);
    world.system<Journal>().add("analytics.sent", s);
  }
}

// Looks every 10 ms whether the thread has emptied the queue, and returns whether it has. If
// events wait but cannot be sent, the call takes the whole time given. step() is called directly
// so that what was sent is in the journal on return.
bool Analytics::flush(double seconds) {
  wake();
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (queue_.size() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  step(world_, FramePhase::EveryFrame);
  return queue_.size() == 0;
}

// The order matters. Waiting events first get up to flushOnQuit seconds, if sending is allowed;
// abort_, which the posts are given, is set only after that. stopping_ is set under the lock so
// that the waiting thread cannot miss it. The last sync() follows the join, when senderLoop() no
// longer uses the queue.
void Analytics::stop() {
  if (sender_.joinable() && consent_ && initRequestedFlag_ && !disabledByCollector_ && settings_.flushOnQuit > 0) {
    wake();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(settings_.flushOnQuit);
    while (queue_.size() > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  abort_ = true;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }
  if (sender_.joinable()) sender_.join();
  queue_.sync();
}

// Returns true once the collector accepts the call, even if its reply disables events;
// senderLoop() tests disabledByCollector_ separately. The text that is signed is the very text
// posted.
bool Analytics::sendInit() {
  json body = {{"platform", "linux"}, {"os_version", osVersion_}, {"sdk_version", "rest api v2"}};
  long status = 0;
  const std::string text = body.dump();
  const std::string url = settings_.collector + "/v2/" + settings_.gameKey + "/init";
  std::vector<std::string> headers = {"Content-Type: application/json",
                                      "Authorization: " + hmacSha256Base64(settings_.secretKey, text)};
  HttpReply r = httpPost(url, text, headers, settings_.requestTimeout, &abort_);
  status = r.status;
  // Whole division keeps the hundreds: 204 gives 2 and passes, 404 gives 4 and fails. With status
  // 0 there is no number to report, so the error text is used.
  if (status / 100 != 2) {
    note("analytics: the collector did not accept the init call (" +
         (status ? "status " + std::to_string(status) : r.error) + ")");
    return false;
  }
  // The collector's answer is outside input too: the same depth limit.
  const JsonRead reply = readJson(r.body);
  // Only an explicit false stops collection; a reply that cannot be read or lacks the field counts
  // as enabled.
  if (reply.ok() && reply.value.is_object() && reply.value.contains("enabled") &&
      reply.value["enabled"].is_boolean() && !reply.value["enabled"].get<bool>()) {
    note("analytics: the collector has disabled event collection for this game; events stay queued");
    disabledByCollector_ = true;
  }
  return true;
}

// Joins the stored JSON texts with commas into one array, without parsing them again. On failure
// lastProblem_ holds the reason, and status lets senderLoop() choose between dropping and
// retrying.
bool Analytics::sendBatch(const std::vector<QueuedEvent>& batch, long& status) {
  std::string body = "[";
  for (std::size_t i = 0; i < batch.size(); ++i) body += (i ? "," : "") + batch[i].json;
  body += "]";
  std::vector<std::string> headers = {"Content-Type: application/json"};
  if (settings_.gzip) {
    std::string packed = gzipCompress(body);
    // An empty result means there is nothing packed to send; the plain body then goes out without
    // the encoding header.
    if (!packed.empty()) {
      body = std::move(packed);
      headers.push_back("Content-Encoding: gzip");
    }
  }
  // The signature covers the exact bytes posted (compressed when they are).
  headers.push_back("Authorization: " + hmacSha256Base64(settings_.secretKey, body));
  const std::string url = settings_.collector + "/v2/" + settings_.gameKey + "/events";
  HttpReply r = httpPost(url, body, headers, settings_.requestTimeout, &abort_);
  status = r.status;
  if (status / 100 == 2) return true;
  lastProblem_ = status ? "the collector answered status " + std::to_string(status)
                        : "the collector cannot be reached (" + r.error + ")";
  return false;
}

// Each outer round starts by timer or wake(), and the inner loop then drains the queue. failing
// marks a row of failed posts, so the problem is noted once at its start and the recovery once at
// its end.
void Analytics::senderLoop() {
  double backoff = 0;
  bool failing = false;
  for (;;) {
    {
      // Held for the wait alone, so wake(), note() and step() are not blocked while a post is
      // under way.
      std::unique_lock lock(mu_);
      // After a failure the backoff replaces the usual interval; wake() cuts either one short.
      const double wait = backoff > 0 ? backoff : settings_.sendInterval;
      cv_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return stopping_ || wakeRequested_; });
      if (stopping_) return;
      wakeRequested_ = false;
    }
    // Placed before the checks below, so it also runs in rounds that send nothing.
    queue_.sync();
    if (!consent_ || !initRequestedFlag_ || disabledByCollector_) continue;
    if (!initDone_) {
      if (!sendInit()) {
        // Doubles up to a limit: with retryFirst 5 and retryMax 60 the waits are 5, 10, 20, 40 and
        // then 60 seconds. An accepted batch sets it back to 0.
        backoff = backoff > 0 ? std::min(backoff * 2, settings_.retryMax) : settings_.retryFirst;
        continue;
      }
      initDone_ = true;
      if (disabledByCollector_) continue;
    }
    for (;;) {
      // With batchSize 100 and 250 events waiting, the passes take 100, 100 and 50, and the next
      // one finds nothing and ends the loop.
      auto batch = queue_.peek(static_cast<std::size_t>(settings_.batchSize));
      if (batch.empty()) break;
      long status = 0;
      if (sendBatch(batch, status)) {
        queue_.acknowledge(batch.back().seq);
        // Covers justSent_, notes_ and stopping_ together. The line is added to notes_ directly
        // because note() would take the same lock again.
        std::lock_guard lock(mu_);
        for (auto& e : batch) justSent_.push_back(e.name);
        if (failing) notes_.push_back("analytics: the collector is reachable again");
        failing = false;
        backoff = 0;
        if (stopping_) return;
        continue;
      }
      if (status == 400) {
        // The collector refuses these events for good: keeping them would
        // block every later one.
        queue_.acknowledge(batch.back().seq);
        note("analytics: the collector refused a batch of " + std::to_string(batch.size()) +
             " event(s) as malformed; they were dropped");
        continue;
      }
      if (!failing) note("analytics: " + lastProblem_ + "; the events stay queued and are sent later");
      failing = true;
      backoff = backoff > 0 ? std::min(backoff * 2, settings_.retryMax) : settings_.retryFirst;
      break;
    }
  }
}

}  // namespace rt
