// Scenario conditions on analytics events, photos, shared files and reminders.
#include <gtest/gtest.h>

#include "app/lib/condition.h"
#include "platform/scene/journal.h"
#include "platform/scene/world.h"

namespace {

// Writes entries into a world's journal by hand, then parses and evaluates conditions against
// them, so no real analytics, photo or reminder service takes part. A condition sees only entries
// from its Marks onward: the table uses empty marks and sees all four, the last check starts past
// them. The second test needs no world, as its texts must already fail in the parser.
TEST(ServiceConditions, HoldOnWhatTheJournalRecordedSinceTheMark) {
  rt::World w;
  auto& j = w.system<rt::Journal>();
  j.add("analytics.queued", "UI: MainView: MainView: Opens");
  j.add("photo", "TempImages20241125_14305-2.png");
  j.add("share.file", "TempImages20241125_14305-2.png");
  // Text and delay share one entry, parted by a newline; "after 86400" is compared with the second
  // part.
  j.add("reminder", "Come back\n86400");
  struct Case {
    const char* text;
    bool holds;
  };
  // Names match whole unless a * stands for the rest: the photo is found with "14305*.png" but not
  // with "14305.png", as "-2" lies between.
  const Case cases[] = {
      {"analytics queued \"UI: MainView: MainView: Opens\"", true},
      {"analytics queued \"UI: MainView: MainView\"", false},  // names match whole
      {"analytics sent \"UI: MainView: MainView: Opens\"", false},
      {"photo saved \"TempImages20241125_14305*.png\"", true},
      {"photo saved \"TempImages20241125_14305.png\"", false},
      {"file opened \"*-2.png\"", true},
      {"reminder \"Come back\"", true},
      {"reminder \"Come back\" after 86400", true},
      {"reminder \"Come back\" after 60", false},
      {"not reminder \"Other\"", true},
  };
  for (const Case& c : cases) {
    const auto e = app::evaluate(app::parseCondition(c.text), w, {});
    EXPECT_EQ(e.ok, c.holds) << c.text << " (got " << e.actual << ")";
  }
  app::Marks later;
  // Four entries give a start index of 4, just past the last one.
  later.journal = j.entries().size();
  EXPECT_FALSE(app::evaluate(app::parseCondition("reminder \"Come back\""), w, later).ok);
}

TEST(ServiceConditions, MalformedFormsAreRefused) {
  // Each text is a small step from a good form, such as a missing queued, sent or saved, or a
  // negative delay.
  for (const char* text : {"analytics \"X\"", "analytics sent", "photo \"a.png\"", "file \"a\"",
                           "reminder", "reminder \"A\" after", "reminder \"A\" after -1", "reminder \"A\" in 5"})
    EXPECT_THROW(app::parseCondition(text), app::ConditionError) << text;
}

}  // namespace
