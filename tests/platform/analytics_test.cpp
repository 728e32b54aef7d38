// The analytics client's durable queue, its settings and signatures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/analytics/analytics.h"
#include "tests/failed_thread_starts.h"
#include "tests/temp_folder.h"

namespace {

// Drives the event queue through real files in a temporary folder, then checks the collector
// address rule, the settings reader, and the signing and packing helpers. The queue tests push
// events and read them back with peek, sometimes through a second queue opened on the same folder,
// to show what reached the disk. The notes list is shared by every open and push in a test, so its
// size counts all the problems reported.
class EventQueueTest : public test_support::TempFolderTest {
 protected:
  EventQueueTest() : TempFolderTest("pawclinic-queue") {}
  std::vector<std::string> notes;
  // Asks for 100 events, more than the capacities of 10 and 2 used here, so the list is the whole
  // queue, oldest first.
  std::vector<std::string> names(const rt::EventQueue& q) {
    std::vector<std::string> out;
    for (auto& e : q.peek(100)) out.push_back(e.name);
    return out;
  }
};

TEST_F(EventQueueTest, UnacknowledgedEventsSurviveAReopenAndAcknowledgedOnesDoNot) {
  {
    rt::EventQueue q;
    ASSERT_TRUE(q.open(dir, 10, notes));
    q.push("a", "{\"n\":1}", notes);
    auto b = q.push("b", "{\"n\":2}", notes);
    q.push("c", "{\"n\":3}", notes);
    // Acknowledging b also settles a, which was pushed before it: the reopened queue holds c
    // alone.
    q.acknowledge(b.seq);
  }  // no sync: a plain write must already be enough for a killed process
  rt::EventQueue again;
  ASSERT_TRUE(again.open(dir, 10, notes));
  EXPECT_EQ(names(again), std::vector<std::string>{"c"});
  EXPECT_EQ(again.peek(1)[0].json, "{\"n\":3}");
  // Sequence numbers keep growing across runs.
  EXPECT_GT(again.push("d", "{}", notes).seq, again.peek(1)[0].seq);
  EXPECT_TRUE(notes.empty());
}

TEST_F(EventQueueTest, AFullQueueDropsTheOldestWithOneNote) {
  rt::EventQueue q;
  ASSERT_TRUE(q.open(dir, 2, notes));
  // With room for two, pushing c drops a and pushing d drops b, yet the two losses share a single
  // note.
  for (const char* n : {"a", "b", "c", "d"}) q.push(n, "{}", notes);
  EXPECT_EQ(names(q), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(EventQueueTest, ALineCutShortIsSkippedAndTheRestKept) {
  // The second record stops in the middle of a key and has no closing newline, as when a write is
  // interrupted.
  put(path("queue.jsonl"), "{\"seq\":1,\"name\":\"a\",\"event\":{}}\n{\"seq\":2,\"name\":\"b\",\"ev");
  rt::EventQueue q;
  ASSERT_TRUE(q.open(dir, 10, notes));
  EXPECT_EQ(names(q), std::vector<std::string>{"a"});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("damaged"), std::string::npos);
}

// Files the game wrote itself, damaged: each is moved aside with one note
// and the queue goes on with every event that could be read.
TEST_F(EventQueueTest, ADamagedQueueOrWatermarkIsMovedAsideAndNoGoodEventIsLost) {
  const std::string a = R"({"seq":3,"name":"a","event":{}})" "\n";
  const std::string b = R"({"seq":4,"name":"b","event":{}})" "\n";
  struct Case {
    const char* name;
    std::string queue, sent;
    const char* aside;  // the file moved aside
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"a watermark below zero", a + b, "-1\n", "queue.sent", {"a", "b"}},
      {"a watermark too big", a + b, "99999999999999999999\n", "queue.sent", {"a", "b"}},
      {"a watermark of text", a + b, "three", "queue.sent", {"a", "b"}},
      {"a line nested 100,000 deep", a + "{\"seq\":5,\"event\":" + std::string(100000, '[') + "\n" + b, "", "queue.jsonl",
       {"a", "b"}},
      {"a number beyond a double", a + R"({"seq":1e400,"name":"c","event":{}})" "\n" + b, "", "queue.jsonl", {"a", "b"}},
      {"a sequence number that would wrap", a + R"({"seq":18446744073709551615,"name":"c","event":{}})" "\n", "",
       "queue.jsonl", {"a"}},
      {"lines out of order", b + a, "", "queue.jsonl", {"a", "b"}},
      {"one event twice", a + a + b, "", "queue.jsonl", {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    namespace fs = std::filesystem;
    for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    put(path("queue.jsonl"), c.queue);
    if (!c.sent.empty()) put(path("queue.sent"), c.sent);
    notes.clear();
    {
      rt::EventQueue q;
      ASSERT_TRUE(q.open(dir, 10, notes));
      EXPECT_EQ(names(q), c.kept);
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find("moved it to " + path(c.aside) + ".corrupt-1"), std::string::npos) << notes[0];
      EXPECT_TRUE(fs::exists(path(c.aside) + ".corrupt-1"));
      // New events come after every one there was.
      EXPECT_GT(q.push("new", "{}", notes).seq, 3u);
    }
    notes.clear();
    rt::EventQueue again;
    ASSERT_TRUE(again.open(dir, 10, notes));
    std::vector<std::string> all = c.kept;
    all.push_back("new");
    EXPECT_EQ(names(again), all);
    EXPECT_TRUE(notes.empty()) << notes[0];
  }
}

TEST(AnalyticsSettingsTest, CollectorAddresses) {
  struct Case {
    const char* address;
    bool ok;
  };
  const Case cases[] = {
      {"https://api.gameanalytics.com", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:9", true},
      {"http://[::1]:9", true},
      {"http://collector.example", false},   // plain HTTP beyond this machine
      {"http://127.0.0.1@evil.example", false},
      {"ftp://127.0.0.1", false},
      {"https://a b", false},
  };
  // An empty result means the address is accepted. In the case with an @, the part before it is
  // user information, so the host is not the local machine.
  for (const Case& c : cases) EXPECT_EQ(rt::checkCollectorAddress(c.address).empty(), c.ok) << c.address;
}

class AnalyticsFileTest : public test_support::TempFolderTest {
 protected:
  AnalyticsFileTest() : TempFolderTest("pawclinic-analytics") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory(path("analytics"));
  }
};

// A person's settings file: the first bad value is named by file, line and
// field (the start stops on it); no key's value is ever shown.
TEST_F(AnalyticsFileTest, ABadValueIsNamedByLineAndField) {
  struct Case {
    std::string content;
    const char* says;  // after the file's name
  };
  const Case cases[] = {
      {R"({"gameKey": "k", "secretKey": "s",
 "batchSize": 0})", ": line 2, column 15: batchSize must be a whole number from 1 to 1000"},
      {R"({"queueLimit": 1e300})", ": line 1, column 16: queueLimit must be a whole number from 1 to 1000000"},
      {R"({"queueLimit": 1e400})", ": a number is out of range (1e400) at line 1, column 16"},
      {R"({"queueLimit": 2.5})", ": line 1, column 16: queueLimit must be a whole number"},
      {R"({"requestTimeout": -1})", ": line 1, column 20: requestTimeout must be a number of seconds from 1 to 600"},
      {R"({"gzip": "yes"})", ": line 1, column 10: gzip must be true or false"},
      {R"({"secretKey": "s", "collector": "http://remote.example"})",
       ": line 1, column 33: collector is refused: http:// is only allowed to this machine"},
      {R"({"a": )" + std::string(100000, '['), ": nested deeper than 128 levels"},
      {"[1]", ": expected a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 60));
    put(path("a.json"), c.content);
    rt::AnalyticsSettings s;
    const std::string problem = s.readFile(path("a.json"));
    EXPECT_EQ(problem.rfind(path("a.json") + c.says, 0), 0u) << problem;
    EXPECT_EQ(problem.find("\"s\""), std::string::npos);
    EXPECT_FALSE(s.canSend());
  }
  put(path("a.json"), R"({"queueLimit": 1000000, "batchSize": 3.0, "flushOnQuit": 0.5})");
  rt::AnalyticsSettings s;
  EXPECT_EQ(s.readFile(path("a.json")), "");
  EXPECT_EQ(s.queueLimit, 1000000);
  EXPECT_EQ(s.batchSize, 3);
  rt::AnalyticsSettings missing;
  EXPECT_EQ(missing.readFile(path("none.json")), "");
}

// analytics/identity.json is the game's own: one it cannot read as it
// writes it is moved aside, a new user id is made, and the game goes on.
TEST_F(AnalyticsFileTest, ADamagedIdentityIsMovedAsideAndMadeAnew) {
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const std::string bad[] = {
      R"({"user_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "session_num": 1e400})",
      R"({"user_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "session_num": 1e10})",
      R"({"user_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "session_num": -3})",
      R"({"user_id": "a\nb", "session_num": 3})",
      R"({"user_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "x": )" + std::string(100000, '['),
      "[]",
  };
  int n = 0;
  for (const std::string& text : bad) {
    SCOPED_TRACE(text.substr(0, 70));
    put(path("analytics/identity.json"), text);
    rt::World w;
    auto& a = w.system<rt::Analytics>();
    a.configure(rt::AnalyticsSettings{}, dir);
    EXPECT_NE(a.userId(), id);
    EXPECT_EQ(read(path("analytics/identity.json.corrupt-" + std::to_string(++n))), text);
    int warnings = 0;
    for (const auto& l : w.log().lines()) warnings += l.level == rt::LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
    std::string userId;
    int sessions = 0;
    EXPECT_EQ(rt::readIdentity(read(path("analytics/identity.json")), userId, sessions), "");
    EXPECT_EQ(userId, a.userId());
    EXPECT_EQ(sessions, 1);
  }
}

TEST_F(AnalyticsFileTest, TheSessionCountStopsAtItsLargestValueRatherThanWrap) {
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  put(path("analytics/identity.json"), R"({"user_id": ")" + id + R"(", "session_num": 2147483647})");
  for (int run = 0; run < 2; ++run) {
    rt::World w;
    w.system<rt::Analytics>().configure(rt::AnalyticsSettings{}, dir);
    EXPECT_EQ(w.system<rt::Analytics>().userId(), id);
    std::string userId;
    int sessions = 0;
    EXPECT_EQ(rt::readIdentity(read(path("analytics/identity.json")), userId, sessions), "");
    EXPECT_EQ(sessions, 2147483647);
    EXPECT_FALSE(std::filesystem::exists(path("analytics/identity.json.corrupt-1")));
  }
}

TEST(AnalyticsCryptoTest, SignatureIsBase64HmacSha256AndGzipHasItsMagic) {
  // RFC 4231, test case 2.
  EXPECT_EQ(rt::hmacSha256Base64("Jefe", "what do ya want for nothing?"),
            "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
  const std::string packed = rt::gzipCompress(std::string(1000, 'x'));
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  EXPECT_LT(packed.size(), 100u);
}

// A collector on 127.0.0.1 that answers every post with 200 and "{}" and
// remembers the paths posted to.
class LoopbackCollector {
 public:
  LoopbackCollector() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackCollector() {
    ::shutdown(fd_, SHUT_RDWR);  // ends the accept
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::vector<std::string> paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  void serve() {
    for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ::close(c)) {
      std::string request;
      char buf[4096];
      std::size_t end;
      while ((end = request.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      if (end == std::string::npos) continue;
      std::string head = request.substr(0, end);
      for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::size_t length = 0;
      if (auto at = head.find("content-length:"); at != std::string::npos) length = std::stoul(head.substr(at + 15));
      if (head.find("100-continue") != std::string::npos) ::send(c, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
      while (request.size() < end + 4 + length) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        paths_.push_back(request.substr(5, request.find(' ', 5) - 5));  // "POST /path HTTP/1.1"
      }
      const std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
  }
  int fd_ = -1, port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

class AnalyticsSenderTest : public test_support::TempFolderTest {
 protected:
  AnalyticsSenderTest() : TempFolderTest("pawclinic-sender") {}
  // Sending to the collector, gathering events for an hour: only a wake
  // makes the sender post before then.
  rt::AnalyticsSettings settings(int port) const {
    rt::AnalyticsSettings s;
    s.collector = "http://127.0.0.1:" + std::to_string(port);
    s.gameKey = "game";
    s.secretKey = "secret";
    s.sendInterval = 3600;
    s.flushOnQuit = 30;
    return s;
  }
  rt::World world;
};

// Consent, the initialisation and the flush at quit wake the sender: what
// was queued goes before the game ends, however long the gathering
// interval.
TEST_F(AnalyticsSenderTest, TheFlushAtQuitWakesTheSender) {
  LoopbackCollector collector;
  ASSERT_NE(collector.port(), 0);
  auto& analytics = world.system<rt::Analytics>();
  analytics.configure(settings(collector.port()), dir);
  analytics.setConsent(true);
  analytics.initialize();
  analytics.designEvent("UI: Test: Panel: Opens");
  analytics.stop();
  EXPECT_EQ(analytics.queued(), 0u) << "the sender slept through the flush";
  const auto paths = collector.paths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "/v2/game/init");
  EXPECT_EQ(paths.back(), "/v2/game/events");
}

// A sender thread the system refuses: one warning, and the events stay
// queued for a later run.
TEST_F(AnalyticsSenderTest, ARefusedSenderThreadKeepsTheEventsQueued) {
  test_support::FailedThreadStarts noThreads;
  auto& analytics = world.system<rt::Analytics>();
  analytics.configure(settings(9), dir);  // never reached
  EXPECT_TRUE(world.log().contains("analytics: no thread could be started"));
  analytics.setConsent(true);
  analytics.initialize();
  analytics.designEvent("UI: Test: Panel: Opens");
  analytics.stop();
  EXPECT_EQ(analytics.queued(), 2u);  // the session start and the event
}

}  // namespace
