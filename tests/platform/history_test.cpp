// Bounded histories: the ring keeps the newest entries under their absolute
// numbers; the log, the journal and the audio record stay within their
// windows in a long session, and "since the mark" checks still answer
// right when older entries were dropped.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio.h"
#include "platform/log/history.h"
#include "platform/scene/journal.h"
#include "platform/scene/world.h"

namespace {

// Checks that bounded histories drop their oldest entries yet go on numbering from the first one
// ever added. The first test drives a bare ring of four entries. The second fills the journal, the
// log and the audio record of one world past their limits, and takes marks from total() to ask
// what came after a given point.
TEST(History, KeepsTheNewestUnderTheirAbsoluteNumbers) {
  rt::History<int> h(4);
  for (int i = 0; i < 10; ++i) h.push(i);
  EXPECT_EQ(h.total(), 10u);
  EXPECT_EQ(h.size(), 4u);
  EXPECT_EQ(h.first(), 6u);
  EXPECT_EQ(h.front(), 6);
  EXPECT_EQ(h.at(8), 8);
  EXPECT_EQ(*h.from(3), 6) << "a mark older than the window reads from the oldest kept";
  EXPECT_EQ(*h.from(9), 9);
  EXPECT_EQ(h.from(10), h.end());
  EXPECT_EQ(h.from(99), h.end());
  // Shrinking drops from the old end: 8 and 9 stay, while total() still counts all ten pushes.
  h.setCapacity(2);
  EXPECT_EQ(h.size(), 2u);
  EXPECT_EQ(h.front(), 8);
  EXPECT_EQ(h.total(), 10u);
}

TEST(History, LongSessionsStayBoundedAndChecksSinceAMarkStayExact) {
  rt::World w;
  auto& journal = w.system<rt::Journal>();
  journal.add("cue", "PlayDoorOpen");
  journal.add("particle", "star");
  // The mark is the number the next entry will get, so a search from it leaves out both entries
  // above.
  const std::size_t mark = journal.entries().total();
  for (std::size_t i = 0; i < rt::Journal::kEntriesKept + 10; ++i) journal.add("cue", "PlayTick");
  EXPECT_EQ(journal.entries().size(), rt::Journal::kEntriesKept);
  EXPECT_GT(journal.entries().dropped(), 0u);
  EXPECT_TRUE(journal.has("cue", "PlayDoorOpen")) << "heard before the window still counts";
  EXPECT_FALSE(journal.has("cue", "PlayDoorOpen", mark)) << "but not since the mark";
  EXPECT_FALSE(journal.has("particle", "PlayDoorOpen")) << "channels are apart";
  EXPECT_TRUE(journal.has("cue", "PlayTick", journal.entries().total() - 1));
  EXPECT_FALSE(journal.has("cue", "PlayTick", journal.entries().total()));

  rt::Log& log = w.log();
  std::size_t sunk = 0;
  log.setSink([&](const rt::LogLine&) { ++sunk; });
  log.info("needle");
  const std::size_t logMark = log.lines().total();
  for (std::size_t i = 0; i < rt::Log::kLinesKept; ++i) log.info("line " + std::to_string(i));
  EXPECT_EQ(sunk, rt::Log::kLinesKept + 1) << "the sink (the log file) gets every line";
  EXPECT_EQ(log.lines().size(), rt::Log::kLinesKept);
  EXPECT_FALSE(log.contains("needle"));
  EXPECT_TRUE(log.contains("line 0", logMark));
  EXPECT_FALSE(log.contains("line 0", logMark + 1));

  auto& audio = w.system<rt::Audio>();
  for (std::size_t i = 0; i < rt::Audio::kRecordsKept + 5; ++i) audio.playOneShot("tick", "src", 1, 1);
  EXPECT_EQ(audio.records().size(), rt::Audio::kRecordsKept);
  EXPECT_EQ(audio.records().total(), rt::Audio::kRecordsKept + 5);
}

}  // namespace
