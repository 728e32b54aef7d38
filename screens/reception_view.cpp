/*
 * Plays the reception as a chain of delayed calls made by name: each step starts its movement and
 * schedules the next, from prepare through the doors and the counter to the card and the treatment
 * scene. Steps that need the patient read the index afresh from the store. The delays are set by
 * hand to match the movements, so a changed duration needs a changed delay after it.
 */
#include "screens/reception_view.h"

#include <algorithm>

#include "core/navigation_manager.h"
#include "core/sound_manager.h"
#include "platform/system/system.h"
#include "screens/screen_support.h"

namespace game {

using rt::Ease;
using rt::LoopType;

RT_TYPE_BEGIN(ReceptionView)
  RT_METHOD(checkAnimalActive)
  RT_METHOD(SetViewContents)
  RT_METHOD(contentMovement)
  RT_METHOD(doorOpen)
  RT_METHOD(doorClosed)
  RT_METHOD(AnimalComes)
  RT_METHOD(AnimalComesToCounter)
  RT_METHOD(popupOpen)
  RT_METHOD(GotoGamePlay)
  RT_METHOD(onClickHome)
  RT_FIELD(leftDoor)
  RT_FIELD(rightDoor)
  RT_FIELD(leftDoorEndPoint)
  RT_FIELD(rightDoorEndPoint)
  RT_FIELD(leftDoorStartPoint)
  RT_FIELD(rightDoorStartPoint)
  RT_FIELD(animals)
  RT_FIELD(animalCounterPoint)
  RT_FIELD(Counter)
  RT_FIELD(popup)
  RT_FIELD(animalImage)
  RT_FIELD(nameText)
  RT_FIELD(dignosisText)
  RT_FIELD(treatmentText)
  RT_FIELD(animalsSprite)
  RT_FIELD(roomFaces)
  RT_FIELD(ailments)
  RT_FIELD(Content)
  RT_FIELD(contentEndPoint)
  RT_FIELD(scrollStopImage)
  RT_FIELD(cat)
  RT_FIELD(dog)
  RT_FIELD(bunny)
  RT_FIELD(tiger)
  RT_FIELD(panda)
  RT_FIELD(homeButton)
RT_TYPE_END

const ReceptionView::Diagnosis ReceptionView::kDiagnoses[5] = {
    {"card.name.cat", "card.ailment.cat"},
    {"card.name.dog", "card.ailment.dog"},
    {"card.name.bunny", "card.ailment.bunny"},
    {"card.name.tiger", "card.ailment.tiger"},
    {"card.name.panda", "card.ailment.panda"},
};

namespace {
void setOn(rt::Object* o, bool on) {
  if (o) o->setOn(on);
}
}  // namespace

void ReceptionView::prepare() {
  // A missing setting counts as on; a value other than the exact text "true" turns the portraits
  // off.
  sameAnimals_ = world().system<rt::SystemServices>().config("patients.alive", "true") == "true";
  if (sameAnimals_) usePortraits();
  checkAnimalActive();
  callLater("SetViewContents", 0.1);
}

namespace {
constexpr float kCardPicture = 256;
}  // namespace

void ReceptionView::usePortraits() {
  std::vector<rt::Object*> all{cat, dog, bunny, tiger, panda};
  for (rt::Object* a : animals) all.push_back(a);
  for (rt::Object* a : all) {
    if (!a) continue;
    rt::Object* portrait = a->findDescendant("portrait");
    // An animal without a portrait keeps its own picture, because the image is switched off only
    // after the portrait is found.
    if (!portrait) continue;
    if (auto* img = a->find<rt::Image>()) img->setEnabled(false);
    portrait->setOn(true);
  }
}

// Which lobby animals wait while each patient arrives; the others keep
// their template state.
void ReceptionView::checkAnimalActive() {
  // The arriving patient is not among those switched on: for 0, the cat, it is the dog, the panda
  // and the tiger that wait.
  switch (screens::storedPatientIndex(world())) {
    case 0:
      for (rt::Object* o : {dog, panda, tiger}) setOn(o, true);
      break;
    case 1:
      for (rt::Object* o : {cat, panda, bunny}) setOn(o, true);
      break;
    case 2:
      for (rt::Object* o : {cat, panda, tiger}) setOn(o, true);
      break;
    case 3:
      for (rt::Object* o : {dog, panda, bunny}) setOn(o, true);
      break;
    case 4:
      for (rt::Object* o : {cat, bunny}) setOn(o, true);
      // The panda is the patient here, so its waiting copy is switched off in case the template
      // has it on.
      setOn(panda, false);
      break;
  }
}

void ReceptionView::SetViewContents() { contentMovement(); }

void ReceptionView::contentMovement() {
  MoveAction(Content, contentEndPoint, 2.5f, Ease::linear, LoopType::none);
  callLater("doorOpen", 2.5);
}

void ReceptionView::doorOpen() {
  setOn(homeButton, true);
  setOn(arrivingAnimal(screens::storedPatientIndex(world())), true);
  MoveAction(rightDoor, rightDoorEndPoint, 1, Ease::linear, LoopType::none);
  MoveAction(leftDoor, leftDoorEndPoint, 1, Ease::linear, LoopType::none);
  // The doors take 1 s, so they are fully open by now. With the 0.5 s pause in AnimalComes, the
  // patient reaches the counter 1.6 s after the doors start to move.
  callLater("AnimalComes", 1.1);
}

void ReceptionView::AnimalComes() { callLater("AnimalComesToCounter", 0.5); }

void ReceptionView::AnimalComesToCounter() {
  if (rt::Object* animal = arrivingAnimal(screens::storedPatientIndex(world()))) {
    // The parent is changed first, because the local scale set below is relative to the counter
    // once the animal hangs under it.
    if (Counter) animal->setParent(Counter);
    if (animalCounterPoint) animal->setWorldPosition(animalCounterPoint->worldPosition());
    animal->setLocalScale({0.55f, 0.55f, 0.55f});
  }
  // Both delays count from this moment: the doors close between 0.8 s and 1.8 s, and the card
  // opens at 2 s, when they are shut.
  callLater("doorClosed", 0.8);
  callLater("popupOpen", 2);
}

void ReceptionView::doorClosed() {
  MoveAction(rightDoor, rightDoorStartPoint, 1, Ease::linear, LoopType::none);
  MoveAction(leftDoor, leftDoorStartPoint, 1, Ease::linear, LoopType::none);
}

void ReceptionView::popupOpen() {
  const int index = screens::storedPatientIndex(world());
  if (animalImage) {
    const auto& pictures = sameAnimals_ && !roomFaces.empty() ? roomFaces : animalsSprite;
    // An index past the end of the list is logged and leaves the image with the picture it had;
    // the card still opens.
    if (static_cast<std::size_t>(index) < pictures.size()) animalImage->setSprite(pictures[index]);
    else world().log().error("ReceptionView: no card picture for patient " + std::to_string(index));
    animalImage->object().setOn(true);
    // The room's faces are drawn larger than the emoji; they take the
    // emoji's place on the card.
    if (sameAnimals_ && !roomFaces.empty()) animalImage->object().setSize({kCardPicture, kCardPicture});
    else animalImage->sizeToPicture();
  }
  // The table is read without a bounds check and relies on storedPatientIndex returning 0 to 4.
  if (nameText) nameText->setKey(kDiagnoses[index].nameKey);
  if (dignosisText) dignosisText->setKey(kDiagnoses[index].diagnosisKey);
  if (treatmentText) treatmentText->setText("");
  for (std::size_t i = 0; i < ailments.size(); ++i)
    setOn(ailments[i], static_cast<int>(i) == index);
  setOn(popup, true);
  // Stays 0 when there is no sound manager, and the card then keeps its minimum time.
  double lineSeconds = 0;
  if (SoundManager* s = screens::sound()) {
    s->PlayPopupCloseSound();
    s->SpeakCard(index);
    lineSeconds = s->cardLineSeconds(index);
  }
  if (popup) ScaleAction(popup->child(0), 1, 0.5f, Ease::linear, LoopType::none);
  callLater("GotoGamePlay", cardSeconds(lineSeconds));
}

double ReceptionView::cardSeconds(double lineSeconds) {
  double stay = kCardSeconds;
  if (world().system<rt::SystemServices>().config(kWaitForCardLineSetting, "true") != "false")
    stay = std::max(stay, lineSeconds + kAfterCardLine);
  return stay;
}

void ReceptionView::GotoGamePlay() {
  const int index = screens::storedPatientIndex(world());
  // Treatment scenes are numbered in patient order from 2, so patient 0 opens scene 2 and patient
  // 4 opens scene 6. The order of GameScene must keep to this.
  if (auto* nav = screens::navigator(world(), "ReceptionView"))
    nav->SetGameScene(static_cast<GameScene>(index + 2));
}

void ReceptionView::onClickHome() {
  if (auto* nav = screens::navigator(world(), "ReceptionView")) nav->SetGameScene(GameScene::MAINMENU);
}

rt::Object* ReceptionView::arrivingAnimal(int index) {
  // A negative index becomes a huge unsigned number and fails the same test as one that is too
  // large.
  if (static_cast<std::size_t>(index) < animals.size() && animals[index]) return animals[index];
  world().log().error("ReceptionView: no arriving animal for patient " + std::to_string(index));
  return nullptr;
}

}  // namespace game
