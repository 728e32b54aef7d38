// The grown-ups' gate in front of the menu's pages, its quit and the first
// start's consent: the hold step, the sum in words typed on the keys, the
// wait after a wrong answer, and that only the right answer lets anything
// out. A random child playing against it is checked in
// tests/app/random_child_test.cpp.
#include "tests/screens/screen_fixture.h"

#include <algorithm>
#include <cmath>

#include "core/parental_gate.h"
#include "screens/main_view.h"

namespace {

using game::ParentalGate;

class Gate : public screens_test::ScreenWorld {
 protected:
  void SetUp() override {
    withGate = true;
    ScreenWorld::SetUp();
    prefs().setInt("PolicyLink", 1);
    openGame();
    seconds(3);  // the menu has built itself up
  }
  ParentalGate* gate() { return ParentalGate::showing(*world); }
  void press(const std::string& name) { world->system<rt::Input>().pointerDownWorld(get(name).worldPosition().xy()); }
  void release(const std::string& name) { world->system<rt::Input>().pointerUpWorld(get(name).worldPosition().xy()); }
  // Holds the gate's button for `s` seconds and lets go.
  void hold(double s) {
    press("gateHold");
    seconds(s);
    release("gateHold");
    step();
  }
  // Taps the keys of a number, as a finger would.
  void type(int n) {
    for (char d : std::to_string(n)) tap(std::string("gateKey") + d);
  }
  std::string entry() { return get("gateEntry").find<rt::Text>()->text; }
};

TEST_F(Gate, TheRingFillsOnlyWhileHeldThenASumInWordsAsksForTwoDigits) {
  tap("moreGamesButton");
  ASSERT_NE(gate(), nullptr);
  EXPECT_TRUE(get("gateClose").activeInTree());
  hold(1.5);
  EXPECT_FALSE(gate()->atSum());
  EXPECT_EQ(get("gateRing").find<rt::Image>()->fillAmount, 0) << "letting go starts the ring again";
  press("gateHold");
  seconds(1);
  EXPECT_NEAR(get("gateRing").find<rt::Image>()->fillAmount, 0.5, 0.02);
  seconds(1.05);
  release("gateHold");
  step();
  ASSERT_TRUE(gate()->atSum());
  EXPECT_FALSE(get("gateHoldStep").activeInTree());
  EXPECT_EQ(entry(), "_ _");
  EXPECT_TRUE(opened().empty());

  // Whatever the sum, it is written in words and its answer has two digits.
  for (int seed = 1; seed <= 60; ++seed) {
    gate()->close();
    step();
    world->random().reseed(static_cast<std::uint64_t>(seed));
    tap("moreGamesButton");
    hold(2.1);
    ASSERT_TRUE(gate() && gate()->atSum()) << seed;
    const std::string q = get("gateQuestion").find<rt::Text>()->text;
    EXPECT_EQ(q.find_first_of("0123456789"), std::string::npos) << q;
    EXPECT_NE(q.find(" plus "), std::string::npos) << q;
    EXPECT_GE(gate()->correctAnswer(), 10) << q;
    EXPECT_LE(gate()->correctAnswer(), 99) << q;
  }
}

TEST_F(Gate, NumberWords) {
  const std::pair<int, const char*> cases[] = {
      {0, "zero"}, {7, "seven"}, {13, "thirteen"}, {20, "twenty"}, {46, "forty-six"}, {99, "ninety-nine"},
      {100, "100"}, {-1, "-1"}};
  for (auto [n, word] : cases) EXPECT_EQ(ParentalGate::numberWord(*world, n), word) << n;
}

TEST_F(Gate, OnlyTheRightAnswerLetsThePageOpen) {
  enum class Answer { Right, Wrong, Beside, Cross, BackKey };
  const struct {
    const char* what;
    Answer answer;
    bool opens;
    bool waits;  // the next try waits
  } cases[] = {
      {"the right answer", Answer::Right, true, false},
      {"a wrong answer", Answer::Wrong, false, true},
      {"a tap beside the panel", Answer::Beside, false, true},
      {"the cross", Answer::Cross, false, false},
      {"the back key", Answer::BackKey, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seconds(10.1);  // any wait of the case before has run out
    const std::size_t before = opened().size();
    tap("moreGamesButton");
    ASSERT_NE(gate(), nullptr);
    hold(2.1);
    ASSERT_TRUE(gate()->atSum());
    const int right = gate()->correctAnswer();
    switch (c.answer) {
      case Answer::Right: type(right); break;
      case Answer::Wrong:
        tap(std::string("gateKey") + std::to_string(right / 10));
        EXPECT_EQ(entry(), std::to_string(right / 10) + " _");
        ASSERT_TRUE(gate()) << "one digit is not an answer yet";
        tap(std::string("gateKey") + std::to_string((right % 10 + 1) % 10));
        break;
      case Answer::Beside: {
        auto& in = world->system<rt::Input>();
        in.pointerDownWorld({-900, 500});
        step();
        in.pointerUpWorld({-900, 500});
        step();
        break;
      }
      case Answer::Cross: tap("gateClose"); break;
      case Answer::BackKey: back(); break;
    }
    step();
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(find("ParentalGate"), nullptr);
    EXPECT_EQ(opened().size(), before + (c.opens ? 1 : 0));
    if (c.opens) EXPECT_EQ(opened().back(), "https://store.example/developer/paw-clinic-studio");
    EXPECT_EQ(ParentalGate::waitLeft(*world) > 9, c.waits);
    EXPECT_EQ(get("quitPopup").localScale(), (rt::Vec3{0, 0, 0})) << "the back key went to the gate alone";
    EXPECT_EQ(view(), "MainView");
  }
}

TEST_F(Gate, AfterAWrongAnswerTheNextTryWaitsTenSeconds) {
  tap("rateUsButton");
  hold(2.1);
  gate()->fail();
  step();
  ASSERT_EQ(gate(), nullptr);
  // Asked again at once, the gate only shows how long to wait: holding does nothing.
  seconds(3);
  tap("rateUsButton");
  ASSERT_NE(gate(), nullptr);
  EXPECT_TRUE(gate()->waiting());
  EXPECT_TRUE(get("gateWaitStep").activeInTree());
  EXPECT_FALSE(get("gateHoldStep").activeInTree());
  EXPECT_EQ(get("gateWaitText").find<rt::Text>()->text, "Try again in 7 s");
  seconds(6.5);
  EXPECT_TRUE(gate()->waiting());
  seconds(0.6);
  ASSERT_FALSE(gate()->waiting()) << "ten seconds after the wrong answer the ring is back";
  EXPECT_TRUE(get("gateHoldStep").activeInTree());
  hold(2.1);
  type(gate()->correctAnswer());
  EXPECT_EQ(opened(), std::vector<std::string>{"market://details?id=com.pawclinic.example"});
}

TEST_F(Gate, QuitYesQuitsOnlyOnceTheGrownUpAnswers) {
  back();
  seconds(0.6);
  tap("quitYesButton");
  ASSERT_NE(gate(), nullptr);
  EXPECT_FALSE(world->quitRequested());
  back();  // the way back leaves the quit popup up, the game running
  EXPECT_FALSE(world->quitRequested());
  EXPECT_EQ(get("quitPopup").localScale(), (rt::Vec3{1, 1, 1}));
  tap("quitYesButton");
  // pass() stands in for the hold and the sum; the quit must follow within the call, with no step
  // in between.
  gate()->pass();
  EXPECT_TRUE(world->quitRequested());
}

TEST_F(Gate, AGateWhoseViewIsGoneOpensNothing) {
  tap("rateUsButton");
  ASSERT_NE(gate(), nullptr);
  gate()->pass();
  EXPECT_EQ(opened(), std::vector<std::string>{"market://details?id=com.pawclinic.example"});
  tap("moreGamesButton");
  ASSERT_NE(gate(), nullptr);
  nav()->SetGameScene(game::GameScene::RECEPTIONView);
  step();
  EXPECT_EQ(gate(), nullptr) << "the gate went with the menu";
  EXPECT_EQ(opened().size(), 1u);
  // One gate at a time: a second request while one shows is ignored.
  nav()->SetGameScene(game::GameScene::MAINMENU);
  seconds(3);
  tap("moreGamesButton");
  ParentalGate* first = gate();
  get("MainView").find<game::MainView>()->OnRateUsButtonClicked();  // (the dim takes the finger's taps)
  step();
  EXPECT_EQ(gate(), first);
  first->pass();
  step();
  EXPECT_EQ(opened().back(), "https://store.example/developer/paw-clinic-studio");
}

}  // namespace

namespace {

// What a grown-up's finger must hit on the gate and the privacy panels is
// at least 96 window pixels on its shorter side at 1280 x 720 (144
// reference pixels): about 16 mm on a 10-inch tablet.
class GrownUpTargets : public game_test::GameWorld {};

TEST_F(GrownUpTargets, AreAtLeast96PixelsAt720p) {
  constexpr float kMinReference = 96.f * 1080.f / 720.f;
  const std::pair<const char*, std::vector<std::string>> panels[] = {
      {"ParentalGate", {"gateHold", "gateClose", "gateKey0", "gateKey1", "gateKey2", "gateKey3", "gateKey4",
                        "gateKey5", "gateKey6", "gateKey7", "gateKey8", "gateKey9"}},
      {"SplashScene", {"acceptButton", "declineButton", "privacyPolicyButton"}},
      {"PrivacyPanel", {"privacyAccept", "privacyDecline", "privacyPolicy", "privacyClose"}},
  };
  for (const auto& [name, targets] : panels) {
    rt::Object& root = world->instantiate(name);
    for (const std::string& t : targets) {
      const rt::Object* o = root.findDescendant(t);
      ASSERT_NE(o, nullptr) << name << "/" << t;
      const rt::Vec3 s = o->worldScale();
      const float shorter = std::min(o->size().x * std::fabs(s.x), o->size().y * std::fabs(s.y));
      EXPECT_GE(shorter, kMinReference) << name << "/" << t << " is " << shorter << " reference pixels";
    }
  }
}

}  // namespace
