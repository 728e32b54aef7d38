// The screen model: one live view named after its template, the stack of
// opened views, the back key, bad requests, and the singleton rule.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/game_manager.h"
#include "core/game_types.h"
#include "core/navigation_manager.h"
#include "core/turn_device_notice.h"
#include "platform/register_platform.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace {

using game::GameManager;
using game::GameScene;
using game::NavigationManager;

// Each test runs a small world built from bare view templates and one Managers template, sends
// requests to the NavigationManager and compares its stack with the view objects found at the top
// level. A request creates the new view at once, but the old one is gone only after the next step,
// so most checks come after a step. The managers are reached through static instance() calls, so
// the fixture makes its world current and creates them before a test begins. The plain tests need
// no templates and use a GameManager alone or just the scene names.
constexpr double kDt = 1.0 / 60;

// These serve both as template keys and as object names: the fixture adds a template under each,
// and liveViews() recognises views by them.
const char* const kViews[] = {"MainView", "ReceptionView", "CatView", "DogView",
                              "BunnyView", "TigerView", "PandaView"};

class Navigation : public ::testing::Test {
 protected:
  rt::TypeRegistry types;
  std::shared_ptr<rt::TemplateLibrary> lib;
  std::unique_ptr<rt::World> world;

  // The order matters: types are registered before the templates that name them are used, and the
  // templates are in place before Managers is instantiated. After the closing step the launch view
  // is open, so each test begins with MainView up and MAINMENU on the stack.
  void SetUp() override {
    rt::registerPlatformTypes(types);
    game::registerAllTypes(types);
    lib = std::make_shared<rt::TemplateLibrary>(types);
    for (const char* v : kViews) lib->addText(v, R"({"rect": [0, 0, 1920, 1080]})");
    lib->addText("Managers", R"({"children": [
        {"name": "GameManager", "components": [{"type": "GameManager"}]},
        {"name": "NavigationManager", "components": [{"type": "NavigationManager", "fields": {
          "launchScene": 0, "mainMenu": "MainView", "receptionView": "ReceptionView",
          "catView": "CatView", "dogView": "DogView", "bunnyView": "BunnyView",
          "tigerView": "TigerView", "pandaView": "PandaView"}}]}]})");
    world = std::make_unique<rt::World>();
    world->setTemplates(lib);
    world->makeCurrent();
    world->instantiate("Managers");
    step();
  }
  void TearDown() override { world.reset(); }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->step(kDt, kDt);
  }
  NavigationManager& nav() { return *NavigationManager::instance(); }
  // The top-level objects that are views (any of the seven template names).
  std::vector<std::string> liveViews() const {
    std::vector<std::string> out;
    // Only top-level objects are scanned. A replaced view that is still waiting for the frame to
    // end is counted too.
    for (rt::Object* o : world->roots())
      for (const char* v : kViews)
        if (o->name() == v) out.push_back(o->name());
    return out;
  }
  std::vector<GameScene> openAll(const std::vector<GameScene>& scenes) {
    // All requests fall within a single frame, so the views in between are replaced before any
    // step has run; the one step afterwards clears them away together.
    for (GameScene s : scenes) nav().SetGameScene(s);
    step();
    return nav().navigationStack;
  }
};

TEST_F(Navigation, LaunchOpensOneViewBearingTheTemplateName) {
  EXPECT_EQ(liveViews(), std::vector<std::string>{"MainView"});
  EXPECT_EQ(nav().navigationStack, std::vector<GameScene>{GameScene::MAINMENU});
  nav().SetGameScene(GameScene::DOGVIEW);
  EXPECT_EQ(liveViews().size(), 2u) << "the old view lingers until the frame ends";
  step();
  EXPECT_EQ(liveViews(), std::vector<std::string>{"DogView"});
  ASSERT_NE(nav().runningScene, nullptr);
  EXPECT_EQ(nav().runningScene->name(), "DogView");
  EXPECT_TRUE(nav().runningScene->isOn());
}

TEST_F(Navigation, BackKeyTable) {
  using S = GameScene;
  struct Case {
    const char* what;
    std::vector<S> opened;  // after the launch view
    bool paused;
    std::vector<S> stackAfter;
    const char* viewAfter;
    bool upright = false;  // the window stands upright: the notice is up
  };
  // Launching has already put MAINMENU on the stack, so in the home button case it holds four
  // entries, MAINMENU and RECEPTIONView twice over, when the key goes down. Back from reception
  // clears them all instead of taking off the top one.
  const Case cases[] = {
      {"main menu: nothing", {}, false, {S::MAINMENU}, "MainView"},
      {"reception: clear, main menu", {S::RECEPTIONView}, false, {S::MAINMENU}, "MainView"},
      {"patient: reception on top",
       {S::RECEPTIONView, S::TIGERVIEW}, false,
       {S::MAINMENU, S::RECEPTIONView, S::TIGERVIEW, S::RECEPTIONView}, "ReceptionView"},
      {"home button left the stack deep",
       {S::RECEPTIONView, S::MAINMENU, S::RECEPTIONView}, false, {S::MAINMENU}, "MainView"},
      {"paused: ignored", {S::RECEPTIONView, S::CATVIEW}, true,
       {S::MAINMENU, S::RECEPTIONView, S::CATVIEW}, "CatView"},
      {"behind the turn-the-device notice: ignored", {S::RECEPTIONView, S::CATVIEW}, false,
       {S::MAINMENU, S::RECEPTIONView, S::CATVIEW}, "CatView", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture has already set up a world; each case replaces it with a new one, so no stack,
    // pause flag or clock hold carries over from the case before.
    SetUp();
    openAll(c.opened);
    GameManager::instance()->isGamePaused = c.paused;
    // Placing the hold under the notice's own key stands for the notice being up, without a real
    // window to turn.
    if (c.upright) world->clock().hold(game::TurnDeviceNotice::kHold);
    world->system<rt::Input>().backKey();
    // The extra frames would expose a key that acts again. In the patient case a second back would
    // find reception on top and go on to the main menu, leaving one entry instead of four.
    step(3);  // the key acts once, in the frame it went down
    EXPECT_EQ(nav().navigationStack, c.stackAfter);
    EXPECT_EQ(liveViews(), std::vector<std::string>{c.viewAfter});
    TearDown();
  }
}

TEST_F(Navigation, BadRequestsLogAndKeepTheCurrentView) {
  openAll({GameScene::RECEPTIONView});
  // Two different ways to have no view to open: an empty reference, and a name that the library
  // does not hold.
  nav().catView = {};
  nav().dogView = {"NoSuchView"};
  const std::size_t before = world->log().lines().size();
  nav().SetGameScene(static_cast<GameScene>(7));
  nav().SetGameScene(static_cast<GameScene>(-1));
  nav().SetGameScene(GameScene::CATVIEW);
  nav().ReplaceScene(GameScene::DOGVIEW);
  step();
  // A request has to be checked before the stack or the running view is touched, or a refused one
  // would leave an extra entry or no view at all.
  EXPECT_EQ(liveViews(), std::vector<std::string>{"ReceptionView"});
  EXPECT_EQ(nav().navigationStack, (std::vector<GameScene>{GameScene::MAINMENU, GameScene::RECEPTIONView}));
  int errors = 0;
  for (std::size_t i = before; i < world->log().lines().size(); ++i)
    errors += world->log().lines()[i].level == rt::LogLevel::Error;
  // One error for each of the four requests; counting from `before` keeps lines logged during
  // set-up out of the sum.
  EXPECT_EQ(errors, 4);
}

TEST_F(Navigation, ReplaceWithClearLeavesOnlyTheNewView) {
  openAll({GameScene::RECEPTIONView, GameScene::BUNNYVIEW});
  // The stack holds MAINMENU, RECEPTIONView and BUNNYVIEW here, and even the launch entry has to
  // go.
  nav().ReplaceSceneWithClear(GameScene::PANDAVIEW);
  step();
  EXPECT_EQ(nav().navigationStack, std::vector<GameScene>{GameScene::PANDAVIEW});
  EXPECT_EQ(liveViews(), std::vector<std::string>{"PandaView"});
}

TEST_F(Navigation, ASceneLoadThatFreedTheViewDoesNotBreakTheNextChange) {
  // The managers survive a scene load; the view they opened does not.
  lib->addText("Empty", "{}");
  world->setSceneList({"Empty"});
  world->loadScene(0);
  step();
  EXPECT_TRUE(liveViews().empty());
  // The load freed the running view without the manager asking for it, so this change must not use
  // the old view as if it still existed.
  nav().SetGameScene(GameScene::RECEPTIONView);
  step();
  EXPECT_EQ(liveViews(), std::vector<std::string>{"ReceptionView"});
}

TEST_F(Navigation, LaterDuplicatesDestroyTheirOwnObject) {
  GameManager* firstGm = GameManager::instance();
  NavigationManager* firstNav = NavigationManager::instance();
  world->instantiate("Managers");
  step();
  EXPECT_EQ(GameManager::instance(), firstGm);
  EXPECT_EQ(NavigationManager::instance(), firstNav);
  int gms = 0, navs = 0;
  // instance() would return the first managers even if the extra ones were still alive, so the
  // components are counted across the whole world.
  world->forEachObject([&](rt::Object& o) {
    gms += o.find<GameManager>() != nullptr;
    navs += o.find<NavigationManager>() != nullptr;
  });
  EXPECT_EQ(gms, 1);
  EXPECT_EQ(navs, 1);
  EXPECT_EQ(liveViews(), std::vector<std::string>{"MainView"}) << "the duplicate never opened a view";
  EXPECT_TRUE(firstGm->object().persistent());
}

TEST(GameManagerLog, PrefixedLinesOnlyWhenSwitchedOn) {
  rt::World w;
  auto& gm = w.createObject("GM").attach<GameManager>();
  gm.LogDebug("hidden");
  gm.ShowDebugLogs = true;
  gm.LogDebug("Play Clicked");
  gm.LogErrorDebug("broken");
  std::vector<std::pair<rt::LogLevel, std::string>> prefixed;
  // The world may log lines of its own, so only those that begin with the prefix are kept; rfind
  // at position 0 matches nowhere but at the start.
  for (auto& l : w.log().lines())
    if (l.text.rfind("GameManager >> ", 0) == 0) prefixed.emplace_back(l.level, l.text);
  EXPECT_EQ(prefixed, (std::vector<std::pair<rt::LogLevel, std::string>>{
                          {rt::LogLevel::Info, "GameManager >> Play Clicked"},
                          {rt::LogLevel::Error, "GameManager >> broken"}}));
}

TEST(GameManagerFields, ScenarioRunnerReadsThemByName) {
  rt::World w;
  auto& gm = w.createObject("GM").attach<GameManager>();
  gm.currentScene = "TigerView";
  gm.contact = {12.5f, -3};
  const rt::TypeInfo& t = gm.type();
  // The lookup is by string, so the compiler does not notice when a field is renamed or left out
  // of the type's description; this list does.
  for (const char* f : {"ShowDebugLogs", "isGameFirstLoop", "currentSalonMode", "currentScene",
                        "currentItem", "woundTag", "isGamePaused", "contact"})
    EXPECT_NE(t.findField(f), nullptr) << f;
  EXPECT_EQ(t.findField("currentScene")->describe(gm), "TigerView");
  EXPECT_EQ(t.findField("contact")->describe(gm), "12.5 -3");
}

TEST(GameSceneNames, RoundTrip) {
  for (int i = 0; i < game::kGameSceneCount; ++i) {
    const auto s = static_cast<GameScene>(i);
    EXPECT_EQ(game::gameSceneFromString(game::toString(s)), s);
  }
  EXPECT_STREQ(game::toString(GameScene::RECEPTIONView), "RECEPTIONView");
  // Matching is case-sensitive, so the template name ReceptionView is not accepted for the scene
  // RECEPTIONView.
  EXPECT_FALSE(game::gameSceneFromString("ReceptionView").has_value());
}

TEST_F(Navigation, OnlyAPatientViewAsksToKeepTheScreenAwake) {
  auto& sys = world->system<rt::SystemServices>();
  // The expected answer flips at each entry, so a flag left over from the view before fails the
  // check.
  const std::pair<GameScene, bool> cases[] = {
      {GameScene::CATVIEW, true},  {GameScene::RECEPTIONView, false}, {GameScene::PANDAVIEW, true},
      {GameScene::MAINMENU, false}, {GameScene::DOGVIEW, true}};
  for (auto [scene, awake] : cases) {
    nav().SetGameScene(scene);
    step();
    EXPECT_EQ(sys.keepScreenAwake(), awake) << game::toString(scene);
  }
}

}  // namespace
