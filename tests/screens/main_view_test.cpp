// The main menu: build-up chain, alternating cross-promotion buttons, the
// quit popup on the back key, and the buttons' pages and sounds.
#include "tests/screens/screen_fixture.h"

#include "ads/ads_manager.h"
#include "core/action_manager.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/tween/tween.h"
#include "screens/main_view.h"

namespace {

using screens_test::ScreenWorld;
using game::GameScene;

// Fixture that opens the game and sets the clock so that the times passed to until() count from
// the menu's creation. The gate fixture sets withGate and this one does not, so links and quitting
// here need no sum answered.
class MainMenu : public ScreenWorld {
 protected:
  void SetUp() override {
    ScreenWorld::SetUp();
    openGame();
    mark();  // the menu was created in the first frame
    // mark() runs after the frame that created the menu, so the origin moves back one frame to its
    // start. Without this, every time checked below would be one frame late.
    t0 -= screens_test::kDt;
  }
  rt::Vec3 scale(const std::string& name) { return get(name).localScale(); }
  bool active(const std::string& name) { return get(name).activeInTree(); }
  // Compares x and y only, within half a unit; a difference in z goes unnoticed.
  void expectAt(const std::string& obj, const std::string& marker) {
    const rt::Vec3 a = get(obj).worldPosition(), b = get(marker).worldPosition();
    EXPECT_NEAR(a.x, b.x, 0.5) << obj;
    EXPECT_NEAR(a.y, b.y, 0.5) << obj;
  }
};

// Play is the biggest button, and no button that leads out of the game lies
// under the banner's corner, even at the top of its pulse.
TEST_F(MainMenu, PlayIsTheBiggestButtonAndNothingThatLeavesLiesUnderTheBanner) {
  // The idle pulse has begun by 2.72, so at 3.0 the buttons have reached their end points.
  until(3.0);
  const rt::Vec2 bannerSize{468, 60};
  const rt::Vec2 banner =
      rt::AdOverlay::bannerPlace(static_cast<int>(game::GameAds::MyAdPosition), bannerSize);
  // Play is measured unscaled while the others count at 1.1 times their size, so Play must stay
  // the biggest even when another button is at its largest.
  const rt::Vec2 play = get("playButton").size();
  for (const char* name :
       {"pizzaMakingButton", "burgerGameButton", "moreGamesButton", "rateUsButton", "privacyButton"}) {
    SCOPED_TRACE(name);
    rt::Object& button = get(name);
    const rt::Vec2 size = button.size();
    EXPECT_LT(size.x * 1.1f, play.x);
    EXPECT_LT(size.y * 1.1f, play.y);
    const rt::Vec3 at = button.worldPosition();
    const float halfW = size.x * 1.1f / 2, halfH = size.y * 1.1f / 2;
    // Two boxes are clear of each other once their centres lie at least the sum of the half sizes
    // apart on one axis. For a button 200 wide that is 110 + 234 = 344 in x; touching edges pass.
    const bool apartX = std::abs(at.x - banner.x) >= halfW + bannerSize.x / 2;
    const bool apartY = std::abs(at.y - banner.y) >= halfH + bannerSize.y / 2;
    EXPECT_TRUE(apartX || apartY) << "at " << at.x << " " << at.y;
  }
}

TEST_F(MainMenu, BuildsUpInItsTimedChain) {
  until(0.62);
  expectAt("doctor", "doctorEndPoint");
  until(1.12);
  expectAt("title", "titleEndPoint");
  EXPECT_NE(get("moreGamesButton").worldPosition().x, get("moreGamesButtonEndPoint").worldPosition().x);
  until(1.62);
  expectAt("moreGamesButton", "moreGamesButtonEndPoint");
  // The samples at 2.08 and 2.12 bracket the moment Play appears, so a chain that runs early fails
  // as well as one that runs late.
  until(2.08);
  EXPECT_FALSE(active("playButton"));
  until(2.12);
  expectAt("rateUsButton", "rateUsButtonEndPoint");
  EXPECT_TRUE(active("playButton"));
  until(2.62);
  EXPECT_EQ(scale("playButton"), (rt::Vec3{1, 1, 0}));
  auto* idle = get("playButton").find<game::ActionManager>();
  ASSERT_NE(idle, nullptr);
  // The idle action is already attached but must stay disabled until Play has finished scaling in;
  // the two samples bracket its start.
  EXPECT_FALSE(idle->enabled());
  until(2.72);
  EXPECT_TRUE(idle->enabled());
  for (const char* head : {"catFace", "catTate", "pandaFace", "dogFace"})
    EXPECT_TRUE(rt::tween::isRunning(get(head), rt::TweenKind::Rotate)) << head;
}

TEST_F(MainMenu, CrossPromotionButtonsAlternatePerVisit) {
  struct Visit { const char* shown; const char* hidden; int storedAfter; };
  // The rows build on each other: the stored count goes up by one per visit, and an even count
  // before the visit shows pizza, an odd one burger. The first row needs a count that starts at 0.
  const Visit visits[] = {{"pizzaMakingButton", "burgerGameButton", 1},
                          {"burgerGameButton", "pizzaMakingButton", 2},
                          {"pizzaMakingButton", "burgerGameButton", 3}};
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.storedAfter);
    step(8);
    EXPECT_TRUE(active(v.shown));
    EXPECT_FALSE(active(v.hidden));
    EXPECT_TRUE(rt::tween::isRunning(get(v.shown), rt::TweenKind::Scale)) << "the shown one pulses";
    EXPECT_EQ(prefs().getInt(game::kButtonActiveKey), v.storedAfter);
    // The line carries the count from before this visit's increment, so the first visit writes
    // "value is0". Each visit looks for its own number, which a line left by an earlier visit
    // cannot match.
    const std::string line = "value is" + std::to_string(v.storedAfter - 1);
    bool written = false;
    for (const auto& l : world->log().lines()) written |= l.text == line;
    EXPECT_TRUE(written) << "the debug line reads exactly \"" << line << "\"";
    nav()->SetGameScene(GameScene::RECEPTIONView);
    step();
    nav()->SetGameScene(GameScene::MAINMENU);
    step();
  }
}

TEST_F(MainMenu, BackKeyShowsTheQuitPopupAndNoHidesIt) {
  until(0.3);
  back();  // during the build-up
  EXPECT_FALSE(active("titleParticles"));
  until(1.0);
  EXPECT_EQ(scale("quitPopup"), (rt::Vec3{1, 1, 1}));
  until(2.2);
  EXPECT_TRUE(active("playButton")) << "the chain goes on behind the popup";
  EXPECT_EQ(view(), "MainView");
  EXPECT_EQ(nav()->navigationStack, std::vector<GameScene>{GameScene::MAINMENU});

  back();  // already shown: nothing more
  // A second press must not start the scale-in again while the popup is up.
  EXPECT_FALSE(rt::tween::isRunning(get("quitPopup"), rt::TweenKind::Scale));

  tap("quitNoButton");
  EXPECT_EQ(scale("quitPopup"), (rt::Vec3{0, 0, 0}));
  EXPECT_TRUE(active("titleParticles"));
  back();
  step(3);
  const rt::Vec3 s = scale("quitPopup");
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.x, 1) << "scales in again from 0";

  // No pressed while the popup is still scaling in keeps it hidden.
  tap("quitNoButton");
  // This gives a scale-in that is still running time to bring the popup back, so No has to end the
  // tween as well as set the scale to 0.
  step(40);
  EXPECT_EQ(scale("quitPopup"), (rt::Vec3{0, 0, 0}));

  back();
  step(40);
  tap("quitYesButton");
  EXPECT_TRUE(world->quitRequested());
}

TEST_F(MainMenu, WithoutAQuitPopupTheBackKeyQuits) {
  auto* menu = nav()->runningScene->find<game::MainView>();
  // With no popup to show, the back key has to request the quit at once.
  menu->quitPopup = nullptr;
  back();
  EXPECT_TRUE(world->quitRequested());
}

TEST_F(MainMenu, ButtonsOpenTheirPagesAndClick) {
  sys().setConfig("consent.decline", "false");  // privacy opens its page, not the privacy choice
  until(2.8);
  struct Case { const char* button; const char* url; bool clicks; const char* logLine; };
  const Case cases[] = {
      {"rateUsButton", "market://details?id=com.pawclinic.example", true, "GameManager >> RateUs Clicked"},
      {"moreGamesButton", "https://store.example/developer/paw-clinic-studio", false,
       "GameManager >> MoreFun Clicked"},
      {"privacyButton", "https://privacy.pawclinic.example/policy", false, "GameManager >> Privacy policy"},
      {"pizzaMakingButton", "https://store.example/apps/pizza-maker-kids", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Sounds and pages add up over the cases, so each case compares with the counts taken just
    // before its own tap.
    const int clicksBefore = cues("PlayButtonClickSound");
    const std::size_t pagesBefore = opened().size();
    tap(c.button);
    // This has to stop the test on failure, since back() on an empty list is undefined and on an
    // old one would return the previous case's page.
    ASSERT_EQ(opened().size(), pagesBefore + 1);
    EXPECT_EQ(opened().back(), c.url);
    EXPECT_EQ(cues("PlayButtonClickSound") - clicksBefore, c.clicks ? 1 : 0);
    if (c.logLine) {
      EXPECT_TRUE(world->log().contains(c.logLine));
    }
    EXPECT_EQ(view(), "MainView");
  }
  auto* menu = nav()->runningScene->find<game::MainView>();
  // The first visit shows pizza and hides burger, so the handler is called directly instead of
  // through a tap.
  menu->OnBurgerGameClicked();
  EXPECT_EQ(opened().back(), "https://store.example/apps/burger-shop-kids");

  // Play comes last because it leaves the menu that the cases above tap on.
  tap("playButton");
  EXPECT_TRUE(world->log().contains("GameManager >> Play Clicked"));
  EXPECT_EQ(view(), "ReceptionView");
  EXPECT_EQ(nav()->navigationStack, (std::vector<GameScene>{GameScene::MAINMENU, GameScene::RECEPTIONView}));
}

// The first click comes before a bundle id is assigned and must open nothing. The second id holds
// characters that would otherwise split the query: "&" becomes %26, "=" %3D and the space %20, so
// the whole id stays one parameter. The gate is switched off so that OnClick opens the link
// directly.
TEST(RateUs, OpensTheEncodedMarketLinkOnlyWithABundleId) {
  rt::World w;
  w.system<rt::SystemServices>().setConfig("parentalGate.enabled", "false");
  auto& rate = w.createObject("RateButton").attach<game::RateUs>();
  rate.OnClick();
  EXPECT_TRUE(w.system<rt::SystemServices>().openedURLs().empty());
  rate.AndroidBundleID = "com.example.kids&x=1 2";
  rate.OnClick();
  EXPECT_EQ(w.system<rt::SystemServices>().openedURLs(),
            std::vector<std::string>{"market://details?id=com.example.kids%26x%3D1%202"});
}

}  // namespace
