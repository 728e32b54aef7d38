// The analytics client's durable queue, its settings and signatures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "platform/analytics/analytics.h"
#include "tests/failed_thread_starts.h"
#include "tests/temp_folder.h"

namespace {

class EventQueueTest : public test_support::TempFolderTest {
 protected:
  EventQueueTest() : TempFolderTest("pawclinic-queue") {}
  std::vector<std::string> notes;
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
  for (const char* n : {"a", "b", "c", "d"}) q.push(n, "{}", notes);
  EXPECT_EQ(names(q), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(EventQueueTest, ALineCutShortIsSkippedAndTheRestKept) {
  put(path("queue.jsonl"), "{\"seq\":1,\"name\":\"a\",\"event\":{}}\n{\"seq\":2,\"name\":\"b\",\"ev");
  rt::EventQueue q;
  ASSERT_TRUE(q.open(dir, 10, notes));
  EXPECT_EQ(names(q), std::vector<std::string>{"a"});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("damaged"), std::string::npos);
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
  for (const Case& c : cases) EXPECT_EQ(rt::checkCollectorAddress(c.address).empty(), c.ok) << c.address;
}

class AnalyticsFileTest : public test_support::TempFolderTest {
 protected:
  AnalyticsFileTest() : TempFolderTest("pawclinic-analytics") {}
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
       ": line 1, column 34: collector is refused: http:// is only allowed to this machine"},
      {"{"a": " + std::string(100000, '['), ": nested deeper than 128 levels"},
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
