// The splash: the one-time policy panel, the loading bar and the load of
// the game scene; and the consent popup of the game scene.
#include "tests/screens/screen_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "screens/gdpr_consent.h"
#include "screens/splash_script.h"

namespace {

using screens_test::ScreenWorld;
using game::GameScene;

// Plays the splash and the consent popup in simulated time. Each scenario builds a world with the
// chosen stored preferences, opens a scene, marks the time and steps frame by frame to moments
// around an expected change. Preferences have to be written before the scene opens, because the
// stored answer decides what its first frames do. The splash tests read the panels, the bar and
// the active scene index. The consent tests put a small view in the main menu's place and read the
// running view, the popup's position, the preferences file and the opened pages.
class Splash : public ScreenWorld {
 protected:
  void launch(bool policyStored) {
    fresh();
    if (policyStored) prefs().setInt(game::kPolicyLinkKey, 1);
    world->loadSceneNow(0);
    step();  // the splash decides in its first frame
    mark();
  }
  bool active(const std::string& name) { return get(name).activeInTree(); }
  float fill() { return get("LoadingFilled").find<rt::Image>()->fillAmount; }
};

TEST_F(Splash, PolicyPanelUntilAcceptOrVisitThenLoadsFourSecondsLater) {
  struct Case { const char* what; bool stored; const char* press; bool opensPage; };
  const Case cases[] = {
      {"second launch", true, nullptr, false},
      {"first launch, accept", false, "acceptButton", false},
      {"first launch, visit", false, "privacyPolicyButton", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    launch(c.stored);
    EXPECT_EQ(active("Policy"), !c.stored);
    EXPECT_EQ(active("Loading"), c.stored);
    if (c.press) {
      // Six seconds is longer than the four-second load, so a timer started before the answer
      // would already have changed the scene.
      until(6);
      EXPECT_EQ(world->activeSceneIndex(), 0) << "nothing loads before an answer";
      EXPECT_EQ(fill(), 0.f);
      tap(c.press);
      mark();
      // tap() has already run one step, so the mark moves back a frame to count from the press.
      t0 -= screens_test::kDt;
      EXPECT_FALSE(active("Policy"));
      EXPECT_TRUE(active("Loading"));
      EXPECT_EQ(prefs().getInt(game::kPolicyLinkKey), 1);
    }
    EXPECT_EQ(opened(), c.opensPage ? std::vector<std::string>{"https://privacy.pawclinic.example/policy"}
                                    : std::vector<std::string>{});
    until(1.0);
    // 0.009 per step, a step every two frames at 60 fps.
    EXPECT_NEAR(fill(), 0.009 * 31, 0.0095);
    // At 0.009 a step the bar needs 112 steps, about 3.7 s at 30 steps a second, so it is full
    // shortly before the load at 4 s.
    until(3.95);
    EXPECT_EQ(world->activeSceneIndex(), 0);
    EXPECT_EQ(fill(), 1.f);
    until(4.02);
    EXPECT_EQ(world->activeSceneIndex(), 1);
    EXPECT_TRUE(world->log().contains("Loading Completed"));
    EXPECT_EQ(find("SplashScene"), nullptr);
    step();
    EXPECT_EQ(view(), "MainView");
  }
}

TEST_F(Splash, AFullBarDoesNotStepButTheTimerStillLoads) {
  launch(false);
  auto* bar = get("LoadingFilled").find<rt::Image>();
  bar->setFillAmount(1);
  // Accept() is called directly instead of through tap(), so no frame runs between this count and
  // the answer.
  const std::size_t routines = world->routineCount();
  get("SplashScene").find<game::SplashScript>()->Accept();
  mark();
  step();
  EXPECT_EQ(world->routineCount(), routines) << "no fill step is waiting";
  until(4.02);
  EXPECT_EQ(world->activeSceneIndex(), 1);
}

// The consent popup, on a small view of its own in the game scene.
class Consent : public ScreenWorld {
 protected:
  std::string prefsFile;
  void SetUp() override {
    ScreenWorld::SetUp();
    // The end point differs from the popup in x as well as in y (300 against 120), so a sideways
    // slide would show.
    lib->addText("ConsentView", R"({"rect": [0, 0, 1920, 1080], "children": [
        {"name": "popupEndPoint", "position": [300, -40]},
        {"name": "popup", "rect": [120, 900, 1000, 700]}],
      "components": [{"type": "GDPRConsent", "fields": {
        "publisher": 3, "nextScene": 1, "popup": "popup", "popupEndPoint": "popupEndPoint"}}]})");
    // One file per test: CTest runs the tests of this binary in parallel.
    prefsFile = ::testing::TempDir() + "consent_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    // A file left by an interrupted run could hold a stored consent and change how the test
    // starts.
    std::filesystem::remove(prefsFile);
  }
  void TearDown() override {
    ScreenWorld::TearDown();
    std::filesystem::remove(prefsFile);
  }
  game::GDPRConsent& open(bool consentStored) {
    fresh();
    prefs().open(prefsFile);
    if (consentStored) prefs().setInt(game::GDPRConsent::TAG_GRPD, 1);
    openGame();
    // The manager is reached only once openGame() has loaded the scene, so the view is swapped in
    // here and the main menu opened again to show it.
    nav()->mainMenu = {"ConsentView"};
    nav()->ReplaceSceneWithClear(GameScene::MAINMENU);
    mark();
    step();
    return *nav()->runningScene->find<game::GDPRConsent>();
  }
  std::string onDisk() {
    std::ifstream in(prefsFile);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(Consent, StoredConsentMovesOnAfterATenthOfASecond) {
  open(true);
  until(0.08);
  EXPECT_EQ(view(), "ConsentView");
  until(0.12);
  EXPECT_EQ(view(), "ReceptionView");
}

TEST_F(Consent, AgreeStoresOnDiskAndMovesOn) {
  game::GDPRConsent& consent = open(false);
  until(0.5);
  EXPECT_EQ(view(), "ConsentView");
  consent.OnIAgreeButtonClicked();
  // The file is read before any further step, so the click itself has to write it, not a later
  // frame.
  EXPECT_NE(onDisk().find("\"GDPR_Consent\": 1"), std::string::npos) << onDisk();
  step();
  EXPECT_EQ(view(), "ReceptionView");
}

TEST_F(Consent, PopupSlidesOnlyVertically) {
  open(false);
  until(1.2);
  const rt::Vec3 p = get("popup").worldPosition();
  EXPECT_NEAR(p.y, -40, 0.5);
  EXPECT_NEAR(p.x, 120, 0.01);
}

// The slide from y 900 to -40 follows the bounce-out curve: 0.765625 of the
// way half way through its second, 0.98453 (the last small hop) at 0.95 s.
TEST_F(Consent, PopupBouncesDownOverOneSecond) {
  open(false);
  until(0.6);
  // The slide starts about 0.1 s after the mark, so this is its half-way point: 900 - 940 *
  // 0.765625 = 180.3.
  EXPECT_NEAR(get("popup").worldPosition().y, 180.3, 1.0);
  until(1.05);
  // 0.95 s into the slide: 900 - 940 * 0.98453 = -25.5, still short of the end at -40.
  EXPECT_NEAR(get("popup").worldPosition().y, -25.5, 1.0);
}

TEST_F(Consent, PrivacyPageFollowsThePublisher) {
  game::GDPRConsent& consent = open(false);
  struct Case { int publisher; const char* url; };
  const Case cases[] = {{3, "https://barklet.example/privacy"},
                        {0, "https://maplehop.example/privacy"},
                        {4, "https://gearyard.example/privacy"},
                        {5, nullptr},
                        {-1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.publisher);
    // The cases share one world and the list of pages keeps growing, so each case compares with
    // the count before its own click.
    const std::size_t before = opened().size();
    consent.publisher = static_cast<game::Publisher>(c.publisher);
    consent.OnPrivacyPolicyButtonClicked();
    if (c.url) {
      ASSERT_EQ(opened().size(), before + 1);
      EXPECT_EQ(opened().back(), c.url);
    } else {
      EXPECT_EQ(opened().size(), before);
    }
  }
}

}  // namespace
