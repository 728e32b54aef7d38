// Scenario scripts: parsing (whole script first, FILE:LINE errors) and the
// runner driving a small world the way a hand would, through hit-testing.
#include <gtest/gtest.h>

#include "app/lib/scenario.h"
#include "platform/scene/journal.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace {

using app::Command;
using app::parseScript;
using app::ScenarioRunner;
using app::ScriptError;

// Counts clicks, drags and back keys, and where the drag went.
struct Probe : rt::Component, rt::DragHandler {
  RT_COMPONENT(Probe)
 public:
  // Both Root and Tool carry a Probe, and each keeps its own counts: clicks on the knob land in
  // Root's hits, drags of the tool land in the one on Tool.
  int hits = 0, begins = 0, drags = 0, ends = 0, backs = 0;
  rt::Vec2 last;
  void Hit() { ++hits; }
  void dragStarted() override { ++begins; }
  void dragMoved() override {
    ++drags;
    // The position is read during the move callback, so last is where the final move left the
    // pointer; a release does not change it.
    last = world().system<rt::Input>().pointerWorld();
  }
  void dragEnded() override { ++ends; }
  // The bool adds 1 for every frame in which the key reads as down, so a key that stayed down for
  // three frames would count 3.
  void everyFrame() override { backs += world().system<rt::Input>().backKeyDown(); }
};

// The registration lets the knob's button reach Hit through its name, as in onClick.add(root,
// "Hit").
RT_TYPE_BEGIN(Probe)
  RT_METHOD(Hit)
RT_TYPE_END

class Runner : public ::testing::Test {
 protected:
  rt::World w;
  Probe* probe = nullptr;

  // Every box gets a size, a rect and an image so that a pointer has something to hit. Among
  // siblings, a box made later lies over an earlier one, which the Cover box in the tap test
  // relies on.
  rt::Object& box(const std::string& name, rt::Vec2 at, rt::Object* parent = nullptr) {
    auto& o = w.createObject(name, parent);
    o.setLocalPosition({at.x, at.y, 0});
    o.setSize({100, 100});
    o.setHasRect(true);
    o.attach<rt::Image>();
    return o;
  }
  void SetUp() override {
    auto& root = w.createObject("Root");
    auto& knob = box("Knob", {-400, 0}, &root);
    auto& button = knob.attach<rt::Button>();
    // The listener names a method on Root before Root has its Probe, so the name has to be
    // resolved at the click and not here.
    button.onClick.add(root, "Hit");
    probe = &root.attach<Probe>();
    auto& tool = box("Tool", {0, 0}, &root);
    tool.attach<Probe>();
    box("Goal", {300, 200}, &root);
  }
  // Both lookups are dereferenced unchecked, so the name must be that of an object carrying a
  // Probe: Root or Tool.
  Probe& probeOf(const char* name) { return *w.findObject(name)->find<Probe>(); }

  // Runs the script to its end; returns the frames it took.
  int run(ScenarioRunner& r, int maxFrames = 10000) {
    int frames = 0;
    // beforeFrame acts for the coming frame and returns false once the script has ended or failed,
    // so frames counts only steps really taken. The cap of 10000 frames is about 166 game seconds,
    // more than the 60 an until waits by default.
    while (r.beforeFrame(w) && frames < maxFrames) {
      // Game time moves by a fixed 1/60 s a frame, which makes the times checked below exact: 45
      // frames are 0.75 s.
      w.step(1.0 / 60, 1.0 / 60);
      ++frames;
    }
    return frames;
  }
  // Messages start with "t.txt:" because of the name given here. The null argument leaves the
  // runner without a renderer, which the screenshot test depends on.
  ScenarioRunner runner(const std::string& text) { return ScenarioRunner(parseScript(text, "t.txt"), nullptr); }
};

TEST(ScriptParser, CommentsLinesAndValues) {
  auto s = parseScript(
      "# a comment\n"
      "\n"
      "wait 0.5   # trailing comment\n"
      "expect card.text == \"# 1\"  # a '#' in quotes is text\n"
      "until view == CatView\n"
      "until time > 1 within 2.5\n"
      "set-pref AnimalSelected 3\n"
      "set-pref Name Miss Kitty\n"
      "set-pref Code \"42\"\n"
      "drag Tool to Goal steps 4\n"
      "screenshot shots/a b.png\n",
      "dir/s.txt");
  // Eleven lines minus the comment and the blank one leave nine commands, indexed from 0 in script
  // order.
  ASSERT_EQ(s.commands.size(), 9u);
  // The folder is cut from the script's own name, "dir/s.txt".
  EXPECT_EQ(s.folder, "dir");
  EXPECT_EQ(s.commands[0].line, 3);
  EXPECT_DOUBLE_EQ(s.commands[0].seconds, 0.5);
  EXPECT_EQ(s.commands[1].condition.expected, "# 1");
  EXPECT_DOUBLE_EQ(s.commands[2].seconds, 60) << "until waits 60 s unless told";
  EXPECT_DOUBLE_EQ(s.commands[3].seconds, 2.5);
  // The "within 2.5" part is taken off before the condition's text is kept.
  EXPECT_EQ(s.commands[3].condition.text, "time > 1");
  EXPECT_TRUE(s.commands[4].flag) << "an integer is stored as an int";
  EXPECT_EQ(s.commands[5].value, "Miss Kitty");
  EXPECT_FALSE(s.commands[5].flag);
  EXPECT_FALSE(s.commands[6].flag) << "a quoted value stays a text";
  EXPECT_EQ(s.commands[7].steps, 4);
  EXPECT_EQ(s.commands[7].target2, "Goal");
  EXPECT_EQ(s.commands[8].value, "shots/a b.png");
}

TEST(ScriptParser, BadLinesGiveFileAndLine) {
  struct Bad {
    const char* line;
    const char* error;
  };
  // The error texts are fragments looked for anywhere in the message, so some rows give only the
  // telling part.
  const Bad cases[] = {
      {"hop", "unknown command 'hop'"},
      {"wait", "expected: wait SECONDS"},
      {"wait -1", "expected seconds (0 or more), not '-1'"},
      {"wait soon", "not 'soon'"},
      {"until", "expected: until CONDITION"},
      {"until ball.visible within x", "not 'x'"},
      {"expect ball.visible < 2", "compare it with == or !="},
      {"tap", "expected: tap NAME"},
      {"tap a b", "expected: tap NAME"},
      {"drag a b", "expected: drag NAME to NAME2 [steps N]"},
      {"drag a to b steps 0", "steps needs a whole number"},
      {"drag a to b stride 3", "expected: drag NAME to NAME2 [steps N]"},
      {"move-by 1", "expected: move-by DX DY"},
      {"move-by a b", "move-by needs two numbers"},
      {"move-by 1e300 0", "move-by needs two numbers"},
      {"tap-at 10", "expected: tap-at X Y"},
      {"tap-at 10 20 30", "expected: tap-at X Y"},
      {"press-at x 0", "press-at needs two numbers, not 'x 0'"},
      {"tap-at 0 1e300", "tap-at needs two numbers"},
      {"tap-at 0 nan", "tap-at needs two numbers"},
      {"gate type", "expected: gate type right|wrong"},
      {"gate type maybe", "expected: gate type right|wrong"},
      {"release now", "expected: release"},
      {"key home", "expected: key back"},
      {"focus away", "expected: focus lost|gained"},
      {"set-pref Key", "expected: set-pref KEY VALUE"},
      {"remote showAds yes", "expected: remote KEY true|false"},
      {"tap \"open", "a quoted text is not closed"},
  };
  for (const auto& c : cases) {
    try {
      parseScript(std::string("wait 1\n# note\n") + c.line + "\n", "s.txt");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptError& e) {
      // rfind with position 0 can match only at the very start, so this is a test for a prefix.
      EXPECT_EQ(std::string(e.what()).rfind("s.txt:3: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.line << " -> " << e.what();
    }
  }
}

TEST_F(Runner, TapGoesThroughHitTesting) {
  auto r = runner("tap Knob\nexpect time > 0\n");
  // The expect costs no frame of its own: only the press and the release do, which makes 2.
  EXPECT_EQ(run(r), 2) << "press in one frame, release in the next";
  EXPECT_EQ(r.exitCode(), 0) << r.message();
  EXPECT_EQ(probe->hits, 1);

  // A picture drawn over the knob takes the tap, as it would a finger.
  box("Cover", {-400, 0}, w.findObject("Root"));
  // The second script runs in the same world, so hits stays at the 1 from the first tap if the
  // cover took this one.
  auto covered = runner("tap Knob\n");
  run(covered);
  EXPECT_EQ(probe->hits, 1);
}

TEST_F(Runner, DragMovesOneStepAFrameToTheGoal) {
  auto r = runner("drag Tool to Goal steps 5\n");
  EXPECT_EQ(run(r), 7) << "press, five moves, release";
  Probe& tool = probeOf("Tool");
  EXPECT_EQ(tool.begins, 1);
  // The pointer goes from (0, 0) to (300, 200) in five moves of (60, 40) each. Neither the press
  // nor the release counts as a move.
  EXPECT_EQ(tool.drags, 5);
  EXPECT_EQ(tool.ends, 1);
  EXPECT_NEAR(tool.last.x, 300, 0.01);
  EXPECT_NEAR(tool.last.y, 200, 0.01);
}

TEST_F(Runner, PressMoveRelease) {
  auto r = runner("press Tool\nmove-by 60 0 steps 3\nmove-to Goal steps 2\nrelease\n");
  // One press, three moves, two moves and one release make 7 frames. The 60 of move-by is the
  // whole distance, shared among its steps, while move-to ends at the goal wherever the pointer
  // was.
  EXPECT_EQ(run(r), 7);
  EXPECT_EQ(r.exitCode(), 0) << r.message();
  Probe& tool = probeOf("Tool");
  EXPECT_EQ(tool.drags, 5);
  EXPECT_EQ(tool.ends, 1);
  EXPECT_NEAR(tool.last.x, 300, 0.01);

  // A lone release is well formed, so it parses; only the runner knows that nothing is pressed,
  // and it ends with exit code 2.
  auto stray = runner("release\n");
  run(stray);
  EXPECT_EQ(stray.exitCode(), 2);
  EXPECT_EQ(stray.message(), "t.txt:1: release without a press");
}

TEST_F(Runner, TapAtAndPressAtAimAtAPointThroughHitTesting) {
  auto r = runner("tap-at -400 10\npress-at 0 0\nmove-by 300 200 steps 4\nrelease\n");
  // Two frames for the tap, one for the press, four for the moves and one for the release.
  EXPECT_EQ(run(r), 2 + 1 + 4 + 1);
  EXPECT_EQ(r.exitCode(), 0) << r.message();
  EXPECT_EQ(probe->hits, 1) << "the knob at -400 0 got the tap";
  Probe& tool = probeOf("Tool");
  EXPECT_EQ(tool.begins, 1);
  EXPECT_EQ(tool.ends, 1);
  EXPECT_NEAR(tool.last.x, 300, 0.01);
  EXPECT_NEAR(tool.last.y, 200, 0.01);

  // A point off the screen (1920 x 1080 reference pixels around the middle)
  // is a script error naming the line.
  for (const char* bad : {"tap-at 961 0\n", "press-at 0 -541\n"}) {
    auto off = runner(std::string("wait 0\n") + bad);
    run(off);
    EXPECT_EQ(off.exitCode(), 2) << bad;
    EXPECT_EQ(off.message().rfind("t.txt:2: the point ", 0), 0u) << off.message();
    EXPECT_NE(off.message().find("off the screen"), std::string::npos) << off.message();
  }
}

TEST_F(Runner, KeyBackLastsOneFrame) {
  auto r = runner("key back\nwait 0.1\n");
  run(r);
  // The wait keeps the world running for several more frames, so a key that was not let go would
  // push the count above 1.
  EXPECT_EQ(probe->backs, 1);
}

TEST_F(Runner, UntilTimesOutAfterItsGameSeconds) {
  auto r = runner("wait 0.25\nuntil Knob.visible == false within 0.5\nexpect time == 99\n");
  run(r);
  // Exit code 1 means a condition that did not hold; 2 is for errors in the script itself.
  EXPECT_EQ(r.exitCode(), 1);
  EXPECT_EQ(r.message(), "t.txt:2: expected Knob.visible == false, got true");
  EXPECT_NEAR(w.clock().time(), 0.75, 1e-9);

  // Something turning true within the time lets the script go on at once.
  rt::Object* knob = w.findObject("Knob");
  auto later = runner("until not Knob.on within 1\nexpect time < 99\n");
  // Ten frames are about 0.17 s, well inside the 1 s allowed, so the until is still waiting when
  // the knob is switched off below.
  for (int i = 0; i < 10 && later.beforeFrame(w); ++i) w.step(1.0 / 60, 1.0 / 60);
  knob->setOn(false);
  run(later);
  EXPECT_EQ(later.exitCode(), 0) << later.message();
}

TEST_F(Runner, UnknownObjectsAreScriptErrors) {
  struct Case {
    const char* script;
    const char* message;
    double time;  // when the run stopped
  };
  const Case cases[] = {
      {"expect Nobody.visible\n", "t.txt:1: unknown object 'Nobody'", 0},
      {"tap Nobody\n", "t.txt:1: unknown object 'Nobody'", 0},
      {"drag Tool to Nobody\n", "t.txt:1: unknown object 'Nobody'", 0},
      // An until may wait for an object to appear, so it fails at its time.
      {"until Nobody.visible within 0.5\n", "t.txt:1: unknown object 'Nobody'", 0.5},
      {"expect Knob.text == x\n", "t.txt:1: object 'Root/Knob' has no text", 0},
  };
  for (const auto& c : cases) {
    // Each case gets its own world instead of the fixture's, so its clock starts at 0 and the stop
    // time can be compared directly.
    rt::World fresh;
    fresh.createObject("Root");
    // The script is parsed before Tool and Knob exist, which works because names are looked up
    // only when a command runs.
    ScenarioRunner r(parseScript(c.script, "t.txt"), nullptr);
    auto& tool = fresh.createObject("Tool");
    tool.attach<rt::Image>();
    auto& knob = fresh.createObject("Knob", fresh.findObject("Root"));
    (void)knob;
    while (r.beforeFrame(fresh)) fresh.step(1.0 / 60, 1.0 / 60);
    // Even the until that ran out of time gives 2 here: its last answer was an unknown object, not
    // a false condition.
    EXPECT_EQ(r.exitCode(), 2) << c.script;
    EXPECT_EQ(r.message(), c.message);
    EXPECT_NEAR(fresh.clock().time(), c.time, 1e-9) << c.script;
  }
}

TEST_F(Runner, MarkStartsTheJournalAndLogWindow) {
  auto& journal = w.system<rt::Journal>();
  journal.add("cue", "doorOpen");
  w.log().info("before the mark");
  auto r = runner(
      "expect played doorOpen\n"
      "mark\n"
      "expect not played doorOpen\n"
      "expect not log contains \"before the mark\"\n"
      "expect played doorOpen\n");
  run(r);
  EXPECT_EQ(r.exitCode(), 1);
  EXPECT_EQ(r.message(), "t.txt:5: expected played doorOpen, got no cue");
}

TEST_F(Runner, ANegatedLogCheckThatFailsSaysTheTextWasFound) {
  w.log().info("Loading Completed");
  auto r = runner("expect not log contains \"Loading\"\n");
  run(r);
  EXPECT_EQ(r.exitCode(), 1);
  // For a negated check the message has to report the text that was found, since its absence was
  // what the script wanted.
  EXPECT_NE(r.message().find("got found in "), std::string::npos) << r.message();
}

TEST_F(Runner, PreferencesKeepTheirKind) {
  // "3" is a whole number and is stored as an int, while "3 cats" only begins with one and stays a
  // text.
  auto r = runner("set-pref Level 3\nset-pref Name 3 cats\nexpect pref Level > 2\n");
  run(r);
  EXPECT_EQ(r.exitCode(), 0) << r.message();
  auto& prefs = w.system<rt::Preferences>();
  EXPECT_EQ(prefs.getInt("Level"), 3);
  EXPECT_EQ(prefs.getString("Name"), "3 cats");
}

TEST_F(Runner, PreludeSetsOnlyTheLeadingSettings) {
  auto r = runner("set-pref PolicyLink 1\nremote showAds true\nwait 1\nset-pref Later 2\n");
  // The prelude carries out set-pref and remote commands up to the first command of another kind,
  // here the wait, without stepping the world. Later comes after that wait, so it is not set yet.
  r.runPrelude(w);
  EXPECT_EQ(w.system<rt::Preferences>().getInt("PolicyLink"), 1);
  EXPECT_TRUE(w.system<rt::RemoteSettings>().getBool("showAds"));
  EXPECT_FALSE(w.system<rt::Preferences>().hasKey("Later"));
  run(r);
  EXPECT_EQ(w.system<rt::Preferences>().getInt("Later"), 2);
  // The clock reads exactly 1 s, so the prelude took no game time and the wait was still carried
  // out by run.
  EXPECT_NEAR(w.clock().time(), 1, 1e-9);
}

TEST_F(Runner, ScreenshotWithoutRendererFails) {
  auto r = runner("screenshot a.png\nexpect time == 99\n");
  run(r);
  EXPECT_EQ(r.exitCode(), 2);
  EXPECT_EQ(r.message().rfind("t.txt:1: screenshot a.png failed: ", 0), 0u) << r.message();
}

}  // namespace
