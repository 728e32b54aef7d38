// The analytics client's durable queue, its settings and signatures.
#include <gtest/gtest.h>

#include "platform/analytics/analytics.h"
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
};

TEST_F(AnalyticsFileTest, BadValuesAreNamedAndABadAddressSendsNothing) {
  put(path("a.json"), R"({"collector": "http://remote.example", "gameKey": "k", "secretKey": "s", "batchSize": 0})");
  rt::AnalyticsSettings s;
  const std::string problem = s.readFile(path("a.json"));
  EXPECT_NE(problem.find("batchSize"), std::string::npos);
  EXPECT_NE(problem.find("http://"), std::string::npos);
  EXPECT_FALSE(s.canSend());
  // The secret's value must not be quoted in the message, which may end up in a log.
  EXPECT_EQ(problem.find("\"s\""), std::string::npos);
  rt::AnalyticsSettings missing;
  // A missing settings file is no problem to report, unlike a file with bad values.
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

}  // namespace
