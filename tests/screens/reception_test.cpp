// The reception's arrival: lobby, card texts and timings for each stored
// patient, and the home button.
#include "tests/screens/screen_fixture.h"

#include "core/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace {

using screens_test::ScreenWorld;
using game::GameScene;

class Reception : public ScreenWorld {
 protected:
  // Opens the game with the patient stored (or absent when index < 0) and
  // the reception on top of the main menu; the mark is the reception's
  // creation.
  void arrive(int index, bool sameAnimals = true) {
    fresh();
    world->system<rt::SystemServices>().setConfig("patients.alive", sameAnimals ? "true" : "false");
    if (index >= 0) prefs().setInt(game::kAnimalSelectedKey, index);
    openGame();
    nav()->SetGameScene(GameScene::RECEPTIONView);
    mark();
  }
  std::string text(const std::string& name) { return get(name).find<rt::Text>()->text; }
  bool active(const std::string& name) { return get(name).activeInTree(); }
};

TEST_F(Reception, ArrivalOfEachStoredPatient) {
  struct Case {
    int stored;  // -1: absent (fresh installation)
    const char* patient;
    const char* name;
    const char* diagnosis;
    std::vector<const char*> lobbyOn, lobbyOff;
    const char* treatmentView;
  };
  const Case cases[] = {
      {-1, "patientCat", "Cat", "Injured", {"dog", "panda", "tiger"}, {"cat", "bunny"}, "CatView"},
      {1, "patientDog", "Dog", "Stomach Disease", {"cat", "panda", "bunny"}, {"dog", "tiger"}, "DogView"},
      {2, "patientBunny", "Bunny", "Skin Allergy", {"cat", "panda", "tiger"}, {"dog", "bunny"}, "BunnyView"},
      {3, "patientTiger", "Tiger", "Dirty", {"dog", "panda", "bunny"}, {"cat", "tiger"}, "TigerView"},
      {4, "patientPanda", "Panda", "Bone Fracture", {"cat", "bunny"}, {"panda", "dog", "tiger"}, "PandaView"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrive(c.stored);
    step();
    for (const char* o : c.lobbyOn) EXPECT_TRUE(active(o)) << o;
    for (const char* o : c.lobbyOff) EXPECT_FALSE(active(o)) << o;

    until(2.58);
    EXPECT_FALSE(active("homeButton"));
    EXPECT_FALSE(active(c.patient));
    until(2.62);
    EXPECT_TRUE(active("homeButton"));
    EXPECT_TRUE(active(c.patient));

    until(4.22);
    rt::Object& animal = get(c.patient);
    EXPECT_EQ(animal.parent(), find("Counter"));
    EXPECT_EQ(animal.localScale(), (rt::Vec3{0.55f, 0.55f, 0.55f}));
    const rt::Vec3 spot = get("animalCounterPoint").worldPosition();
    EXPECT_NEAR(animal.worldPosition().x, spot.x, 0.5);
    EXPECT_NEAR(animal.worldPosition().y, spot.y, 0.5);

    until(6.18);
    EXPECT_FALSE(active("popup"));
    EXPECT_EQ(cues("PlayPopupCloseSound"), 0);
    until(6.22);
    EXPECT_TRUE(active("popup"));
    EXPECT_TRUE(active("animalImage"));
    EXPECT_EQ(text("nameText"), c.name);
    EXPECT_EQ(text("dignosisText"), c.diagnosis);
    EXPECT_EQ(text("treatmentText"), "");
    EXPECT_EQ(cues("PlayPopupCloseSound"), 1);
    const auto* card = get("animalImage").find<rt::Image>();
    const char* faces[] = {"crying-cat", "dog-face-hurt", "bunny-face-hurt", "tiger-face-hurt", "panda-face-hurt"};
    EXPECT_EQ(card->sprite.name, faces[c.stored < 0 ? 0 : c.stored]);

    until(9.68);
    EXPECT_EQ(view(), "ReceptionView");
    until(9.72);
    EXPECT_EQ(view(), c.treatmentView);
    EXPECT_EQ(nav()->navigationStack.back(), static_cast<GameScene>((c.stored < 0 ? 0 : c.stored) + 2));
  }
}

// The card and the arriving animal are drawn with the room's own pictures;
// switched off, the reception keeps its emoji.
TEST_F(Reception, CardAndArrivalShowTheRoomsAnimal) {
  struct Case {
    int stored;
    bool sameAnimals;
    const char* patient;
    const char* card;
  };
  const Case cases[] = {
      {1, true, "patientDog", "dog-face-hurt"},
      {4, true, "patientPanda", "panda-face-hurt"},
      {1, false, "patientDog", "dog-face"},
      {4, false, "patientPanda", "panda"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    arrive(c.stored, c.sameAnimals);
    until(6.22);
    EXPECT_EQ(get("animalImage").find<rt::Image>()->sprite.name, c.card);
    rt::Object& animal = get(c.patient);
    EXPECT_EQ(animal.find<rt::Image>()->enabled(), !c.sameAnimals);
    rt::Object* portrait = animal.findDescendant("portrait");
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->activeInTree(), c.sameAnimals);
    // The room's face is given the emoji's place on the card.
    if (c.sameAnimals) EXPECT_EQ(get("animalImage").size(), (rt::Vec2{256, 256}));
  }
}

// The animals waiting on the bench are healed and look happy; only the
// patient that arrives looks hurt.
TEST_F(Reception, TheBenchShowsHappyAnimals) {
  arrive(4);
  step();
  const std::pair<const char*, const char*> bench[] = {{"cat", "smiling-cat-with-heart-eyes"},
                                                       {"bunny", "bunny-face-happy"}};
  for (const auto& [animal, face] : bench) {
    rt::Object* portrait = get(animal).findDescendant("portraitFace");
    ASSERT_NE(portrait, nullptr) << animal;
    EXPECT_TRUE(portrait->activeInTree()) << animal;
    EXPECT_EQ(portrait->find<rt::Image>()->sprite.name, face);
  }
  EXPECT_EQ(get("patientPanda").findDescendant("portraitFace")->find<rt::Image>()->sprite.name,
            "panda-face-hurt");
}

TEST_F(Reception, HomeButtonStopsTheArrivalAtAnyLaterMoment) {
  // The three moments fall just after the button appears, while the card is up, and shortly before
  // the treatment view would open at 9.7 s.
  for (double pressAt : {2.7, 6.5, 9.5}) {
    SCOPED_TRACE(pressAt);
    arrive(3);
    until(pressAt);
    tap("homeButton");
    // Waits past 9.7 s, so an arrival still running would have replaced the main menu by now.
    until(10.5);
    EXPECT_EQ(view(), "MainView");
    EXPECT_EQ(nav()->navigationStack,
              (std::vector<GameScene>{GameScene::MAINMENU, GameScene::RECEPTIONView, GameScene::MAINMENU}))
        << "the home button does not clear the stack";
  }
}

// The room waits for a card line that runs past the card's 3.5 s, and the
// view change stops a line cut short; switched off (or with the voices off)
// the card keeps its 3.5 s.
TEST_F(Reception, TheRoomWaitsForALongCardLineAndLeavingStopsIt) {
  struct Case {
    const char* waitSetting;
    int voiceOn;
    double opensAt;
  };
  const Case cases[] = {{"true", 1, 6.2 + 7.9 + 0.5}, {"false", 1, 9.7}, {"true", 0, 9.7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.waitSetting) + " voice " + std::to_string(c.voiceOn));
    fresh();
    world->system<rt::SystemServices>().setConfig("reception.waitForCardLine", c.waitSetting);
    world->system<rt::Audio>().setClipSeconds({{"voice-card-dog", 7.9}});
    prefs().setInt(game::kVoiceOnKey, c.voiceOn);
    prefs().setInt(game::kAnimalSelectedKey, 1);
    openGame();
    nav()->SetGameScene(GameScene::RECEPTIONView);
    mark();
    until(c.opensAt - 0.03);
    EXPECT_EQ(view(), "ReceptionView");
    until(c.opensAt + 0.03);
    EXPECT_EQ(view(), "DogView");
  }

  // Home in the middle of the line: the line stops with the reception.
  fresh();
  world->system<rt::Audio>().setClipSeconds({{"voice-card-dog", 7.9}});
  prefs().setInt(game::kAnimalSelectedKey, 1);
  openGame();
  nav()->SetGameScene(GameScene::RECEPTIONView);
  mark();
  until(7.0);
  auto* voice = game::SoundManager::instance()->voice.get();
  ASSERT_NE(voice, nullptr);
  // Without a device a line is over at once; a looping play stands in for
  // one still being said.
  voice->loop = true;
  voice->play();
  ASSERT_TRUE(voice->isPlaying());
  tap("homeButton");
  step();
  EXPECT_EQ(view(), "MainView");
  EXPECT_FALSE(voice->isPlaying());
}

TEST_F(Reception, AStoredValueOutsideTheCycleBringsTheCat) {
  arrive(9);
  // The fallback keeps the usual timing: 9 lies outside 0..4, yet the cat's view opens at 9.7 s
  // like a valid patient's.
  until(9.72);
  EXPECT_EQ(view(), "CatView");
  EXPECT_TRUE(world->log().contains("stored patient 9 is not one of 0..4"));
}

}  // namespace
