// The grown-ups' gate in front of the menu's pages and its quit: the hold
// step, the sum in words, and that only the right answer lets anything out.
#include "tests/screens/screen_fixture.h"

#include <set>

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
  int rightButton() {
    for (int i = 0; i < 3; ++i)
      if (gate()->answerAt(i) == gate()->correctAnswer()) return i;
    return -1;
  }
};

TEST_F(Gate, TheRingFillsOnlyWhileHeldThenASumInWordsAsks) {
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
  EXPECT_TRUE(opened().empty());

  // Whatever the sum, it is written in words and the right answer is among
  // three different numbers on the buttons.
  for (int seed = 1; seed <= 40; ++seed) {
    gate()->close();
    step();
    world->random().reseed(static_cast<std::uint64_t>(seed));
    tap("moreGamesButton");
    hold(2.1);
    ASSERT_TRUE(gate() && gate()->atSum()) << seed;
    const std::string q = get("gateQuestion").find<rt::Text>()->text;
    EXPECT_EQ(q.find_first_of("0123456789"), std::string::npos) << q;
    EXPECT_NE(q.find(" plus "), std::string::npos) << q;
    std::set<int> shown;
    for (int i = 0; i < 3; ++i) {
      const auto* t = get("gateAnswer" + std::to_string(i)).findInChildren<rt::Text>();
      shown.insert(std::stoi(t->text));
      EXPECT_EQ(std::stoi(t->text), gate()->answerAt(i));
    }
    EXPECT_EQ(shown.size(), 3u) << q;
    EXPECT_EQ(shown.count(gate()->correctAnswer()), 1u) << q;
  }
}

TEST_F(Gate, OnlyTheRightAnswerLetsThePageOpen) {
  enum class Answer { Right, Wrong, Cross, BackKey };
  const struct {
    const char* what;
    Answer answer;
    bool opens;
  } cases[] = {
      {"the right answer", Answer::Right, true},
      {"a wrong answer", Answer::Wrong, false},
      {"the cross", Answer::Cross, false},
      {"the back key", Answer::BackKey, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = opened().size();
    tap("privacyButton");
    ASSERT_NE(gate(), nullptr);
    hold(2.1);
    ASSERT_TRUE(gate()->atSum());
    const int right = rightButton();
    switch (c.answer) {
      case Answer::Right: tap("gateAnswer" + std::to_string(right)); break;
      case Answer::Wrong: tap("gateAnswer" + std::to_string((right + 1) % 3)); break;
      case Answer::Cross: tap("gateClose"); break;
      case Answer::BackKey: back(); break;
    }
    step();
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(find("ParentalGate"), nullptr);
    EXPECT_EQ(opened().size(), before + (c.opens ? 1 : 0));
    if (c.opens) EXPECT_EQ(opened().back(), "https://privacy.pawclinic.example/policy");
    EXPECT_EQ(get("quitPopup").localScale(), (rt::Vec3{0, 0, 0})) << "the back key went to the gate alone";
    EXPECT_EQ(view(), "MainView");
  }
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
  tap("privacyButton");
  EXPECT_EQ(gate(), first);
  first->pass();
  step();
  EXPECT_EQ(opened().back(), "https://store.example/developer/paw-clinic-studio");
}

}  // namespace
