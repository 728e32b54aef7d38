// The bootstrap over a small asset folder, the loop's endings and clock,
// and the state dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/lib/engine.h"
#include "app/lib/loop.h"
#include "app/lib/state_dump.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace fs = std::filesystem;

namespace {

// Boots an Engine on a small stage folder, drives it with runLoop and reads the results back from
// its world, its data folder and the dumped JSON. The fixture gives each test its own data folder
// and a set of options to adjust before the Engine is built, since the engine takes them in its
// constructor. Frames is the driver that ends a loop after a known number of frames, so that a
// test can tell that ending from a time limit or a quit request.
const std::string kStage = std::string(TEST_SOURCE_DIR) + "/tests/scenarios/fixtures/stage";

class EngineTest : public ::testing::Test {
 protected:
  std::string data;
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture running side by side do not
    // share a folder.
    data = (fs::temp_directory_path() /
            ("pawclinic-engine-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    // A run that was killed never reached TearDown, and its old preferences.json would otherwise
    // be there when the engine starts.
    fs::remove_all(data);
  }
  void TearDown() override { fs::remove_all(data); }
  app::EngineOptions options() {
    app::EngineOptions o;
    o.assetsDir = kStage;
    o.dataDir = data;
    o.echoLog = false;
    return o;
  }
};

// Ends after a given number of frames and counts them.
struct Frames : app::FrameDriver {
  int left;
  int seen = 0;
  explicit Frames(int n) : left(n) {}
  bool beforeFrame(rt::World&) override {
    // Tests the count before lowering it: Frames(3) answers true three times and false on the
    // fourth call, leaving seen at 3.
    if (left-- <= 0) return false;
    ++seen;
    return true;
  }
};

TEST_F(EngineTest, BootsTheFirstSceneWithStoresInTheDataFolder) {
  auto o = options();
  o.seed = 42;
  app::Engine engine(o);
  rt::World& w = engine.world();
  EXPECT_EQ(rt::World::current(), &w) << "the template checks' scratch worlds left it current";
  EXPECT_NE(w.findObject("Ball"), nullptr) << "scene 0 is open";
  EXPECT_EQ(w.sceneList(), (std::vector<std::string>{"Stage"}));
  rt::Random expected(42);
  // The first numbers of two generators with the same seed agree only if booting has drawn nothing
  // from the world's generator.
  EXPECT_EQ(w.random().next(), expected.next());
  EXPECT_EQ(w.system<rt::Preferences>().file(), data + "/preferences.json");
  EXPECT_EQ(w.system<rt::SystemServices>().paths.dataDir, data);

  w.system<rt::Preferences>().setInt("AnimalSelected", 2);
  // The test never asks for a save, so the file checked below has to be written by the time the
  // loop returns.
  Frames three(3);
  EXPECT_EQ(app::runLoop(engine, {}, &three), app::LoopEnd::DriverDone);
  EXPECT_TRUE(fs::exists(data + "/preferences.json"));
}

TEST_F(EngineTest, SandboxOpensItsViewOnly) {
  auto o = options();
  o.sandbox = true;
  app::Engine engine(o);
  EXPECT_NE(engine.world().findObject("SandboxLabel"), nullptr);
  // Ball belongs to scene 0, so finding none shows that the scene was not opened beside the
  // sandbox view.
  EXPECT_EQ(engine.world().findObject("Ball"), nullptr);
}

TEST_F(EngineTest, HeadlessLoopUsesFixedFramesUntilTimeIsUp) {
  app::Engine engine(options());
  app::LoopOptions lo;
  lo.fps = 50;
  lo.maxSeconds = 1.0;
  // Far more frames than the 50 that one second at 50 fps needs, so the time limit must be what
  // ends the loop. Were it ignored, the driver would still stop the run and the test would fail
  // instead of hanging.
  Frames many(1000);
  EXPECT_EQ(app::runLoop(engine, lo, &many), app::LoopEnd::TimeUp);
  EXPECT_EQ(many.seen, 50);
  EXPECT_DOUBLE_EQ(engine.world().clock().deltaTime(), 0.02);
  EXPECT_NEAR(engine.world().clock().realtime(), 1.0, 1e-9) << "headless real time is game time";

  app::Engine quitting(options());
  // Asked for before the loop starts, yet one frame still runs, as the frame count below shows.
  quitting.world().requestQuit();
  EXPECT_EQ(app::runLoop(quitting, lo, nullptr), app::LoopEnd::QuitRequested);
  EXPECT_EQ(quitting.world().clock().frame(), 1u);
}

TEST_F(EngineTest, StateDumpHoldsStoresAndWhatHappened) {
  app::Engine engine(options());
  rt::World& w = engine.world();
  w.system<rt::Preferences>().setInt("AnimalSelected", 1);
  w.system<rt::Preferences>().setString("Name", "Kitty");
  w.system<rt::RemoteSettings>().set("showAds", true);
  auto& j = w.system<rt::Journal>();
  // Cues and particles get lists of their own in the dump; the toast has none and stays in the
  // general journal list, which is why that list must hold exactly one entry.
  j.add("cue", "PlayDoorOpen");
  j.add("particle", "star");
  j.add("toast", "No, Network Available");
  j.setState("loop.rubbingLoop", "on");
  // The byte 0xff can never occur in UTF-8, and by default the JSON library throws when it writes
  // such a string.
  w.log().warning("bad \xff byte");
  w.step(0.5, 0.5);

  // The out folder is not made by this test, so writing the dump has to create it.
  const std::string file = data + "/out/state.json";
  std::string error;
  ASSERT_TRUE(app::writeStateDump(w, file, &error)) << error;
  std::ifstream in(file);
  const auto d = nlohmann::json::parse(in);
  EXPECT_DOUBLE_EQ(d["time"].get<double>(), 0.5);
  EXPECT_EQ(d["view"], "");
  EXPECT_TRUE(d["stack"].is_array());
  EXPECT_EQ(d["preferences"]["AnimalSelected"], 1);
  EXPECT_EQ(d["preferences"]["Name"], "Kitty");
  EXPECT_EQ(d["remote"]["showAds"], true);
  EXPECT_EQ(d["cues"][0]["cue"], "PlayDoorOpen");
  EXPECT_EQ(d["particles"][0]["kind"], "star");
  ASSERT_EQ(d["journal"].size(), 1u) << "cues and particles are not repeated";
  EXPECT_EQ(d["journal"][0]["channel"], "toast");
  EXPECT_EQ(d["states"]["loop.rubbingLoop"], "on");
  bool found = false;
  // Only the start of the line is compared, which leaves open what the stray byte is turned into.
  for (auto& l : d["log"]) found |= l["level"] == "warning" && l["text"].get<std::string>().rfind("bad ", 0) == 0;
  EXPECT_TRUE(found) << "a line with a stray byte still makes valid JSON";
}

}  // namespace
