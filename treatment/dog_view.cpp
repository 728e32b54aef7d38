/*
 * Runs the dog's treatment as a chain of named, delayed steps, from the scanner to the meal. Three
 * parts are handed to helper objects: stomach_ opens and closes the popup and counts the objects,
 * syringe_ moves the injection, and cuts_ knows the wounds and how many are covered. The methods
 * here pass contacts on to these helpers and schedule most of the steps between them. What the
 * picker holds is read from its children and not stored, so the order in which objects change
 * parent decides what can be picked up and dropped.
 */
#include "treatment/dog_view.h"

#include <string>

#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/particle_manager.h"
#include "core/sound_manager.h"
#include "platform/system/system.h"
#include "platform/tween/tween.h"
#include "treatment/applicator_listener.h"

namespace game {

using rt::Ease;
using rt::LoopType;

RT_TYPE_BEGIN(DogView)
  RT_INHERIT(TreatmentView)
  RT_METHOD(SetViewContents)
  RT_METHOD(bottomTablePositioning)
  RT_METHOD(animalFaceMovement)
  RT_METHOD(dogPositioning)
  RT_METHOD(sideTablePositioning)
  RT_METHOD(scannerMachineComesInn)
  RT_METHOD(makingScannerListenerOn)
  RT_METHOD(scannerBeginDrag)
  RT_METHOD(scannerEndDrag)
  RT_METHOD(onCollisionWithScanner)
  RT_METHOD(scannerWorking)
  RT_METHOD(scanneGoesOut)
  RT_METHOD(scannerMachineGoesOut)
  RT_METHOD(stomachPopupActive)
  RT_METHOD(trashComesInn)
  RT_METHOD(makingTrashListenerOn)
  RT_METHOD(pickerListenerOn)
  RT_METHOD(pickerBeginDrag)
  RT_METHOD(onColisionWithPicker)
  RT_METHOD(pickerEndDrag)
  RT_METHOD(pickergoesTrashPoint)
  RT_METHOD(trashGoesTop)
  RT_METHOD(pickerAgaiActive)
  RT_METHOD(makingColliderOff)
  RT_METHOD(makingColliderOn)
  RT_METHOD(trashGoesout)
  RT_METHOD(popupClose)
  RT_METHOD(injectionComesInn)
  RT_METHOD(makingInjectionListenerOn)
  RT_METHOD(onCollisionWithInjection)
  RT_METHOD(injectionRotate)
  RT_METHOD(usedInjectionActive)
  RT_METHOD(OnDragSurringe)
  RT_METHOD(usedInjectionTablePoint)
  RT_METHOD(injectionGoesout)
  RT_METHOD(medicineTrayComesInn)
  RT_METHOD(makingMedicineListenerOn)
  RT_METHOD(onCollisionOfMedicine)
  RT_METHOD(scaleOutMedicine)
  RT_METHOD(medicineTrayGoesout)
  RT_METHOD(bandageBoxComesInn)
  RT_METHOD(makingBandage1ListenerOn)
  RT_METHOD(onCollisionWithPaster1)
  RT_METHOD(onCollisionWithPaster2)
  RT_METHOD(bandageGoesOut)
  RT_METHOD(checkPlasterCounter)
  RT_METHOD(bandageBoxGoesout)
  RT_METHOD(meatPlateComesInn)
  RT_METHOD(meatPlateListenerOn)
  RT_METHOD(OnCollisionWithMeat)
  RT_METHOD(meatEating1)
  RT_METHOD(meatEating2)
  RT_METHOD(meatEating3)
  RT_METHOD(plateGoesOut)
  RT_METHOD(dogBandgeGoesOut)
  RT_METHOD(newDogComes)
  RT_FIELD(itemsPick)
  RT_FIELD(plasterCounter)
  RT_FIELD(injectionFlag)
  RT_FIELD(bottomTable)
  RT_FIELD(bottomTableEndPoint)
  RT_FIELD(dog)
  RT_FIELD(dogEndPoint)
  RT_FIELD(sideTable)
  RT_FIELD(sideTableEndPoint)
  RT_FIELD(dogFace)
  RT_FIELD(dogTale)
  RT_FIELD(dogBody)
  RT_FIELD(expressions)
  RT_FIELD(faceImages)
  RT_FIELD(eyeClose)
  RT_FIELD(scannerMachine)
  RT_FIELD(scannerMachineStartPoint)
  RT_FIELD(scannerMachineEndPoint)
  RT_FIELD(scanner)
  RT_FIELD(scannerStartPoint)
  RT_FIELD(scannerEndPoint)
  RT_FIELD(blankImage)
  RT_FIELD(blankImageStartPoint)
  RT_FIELD(blankImageMovingPoint)
  RT_FIELD(scanImage)
  RT_FIELD(warningImage)
  RT_FIELD(stomachPopup)
  RT_FIELD(trash)
  RT_FIELD(trashStartPoint)
  RT_FIELD(trashEndPoint)
  RT_FIELD(trashUpperPoint)
  RT_FIELD(trashLowerPoint)
  RT_FIELD(basketStartPoint)
  RT_FIELD(picker)
  RT_FIELD(pickerEndPoint)
  RT_FIELD(pickerTrashPoint)
  RT_FIELD(openPicker)
  RT_FIELD(closedPicker)
  RT_FIELD(coin)
  RT_FIELD(packet)
  RT_FIELD(bone)
  RT_FIELD(candy)
  RT_FIELD(fruit)
  RT_FIELD(fish)
  RT_FIELD(coinPickPoint)
  RT_FIELD(packetPickPoint)
  RT_FIELD(bonePickPoint)
  RT_FIELD(candyPickPoint)
  RT_FIELD(fruitPickPoint)
  RT_FIELD(fishPickPoint)
  RT_FIELD(injection)
  RT_FIELD(injectionStartPoint)
  RT_FIELD(injectionEndPoint)
  RT_FIELD(injectionHitPoint)
  RT_FIELD(injectionHand)
  RT_FIELD(injectionHandEndPoint)
  RT_FIELD(injectionUsed)
  RT_FIELD(injectionHandle)
  RT_FIELD(injectionHandleEndPoint)
  RT_FIELD(surringeImage)
  RT_FIELD(medicineTray)
  RT_FIELD(medicineTrayStartPoint)
  RT_FIELD(medicineTrayEndPoint)
  RT_FIELD(medicine)
  RT_FIELD(medicineMouthPoint)
  RT_FIELD(bandageBox)
  RT_FIELD(bandageBoxStartPoint)
  RT_FIELD(bandageBoxEndPoint)
  RT_FIELD(bandage1)
  RT_FIELD(bandage2)
  RT_FIELD(bandage1EndPoint)
  RT_FIELD(bandage2EndPoint)
  RT_FIELD(cut1)
  RT_FIELD(cut2)
  RT_FIELD(meatPlate)
  RT_FIELD(plateStartPoint)
  RT_FIELD(plateEndPoint)
  RT_FIELD(meat)
  RT_FIELD(meatEatingPoint)
  RT_FIELD(meatEatingPoint1)
  RT_FIELD(meatEatingPoint2)
  RT_FIELD(meatEatingPoint3)
  RT_FIELD(popupChild)
  RT_FIELD(bandageOutsidePoint)
  RT_FIELD(bandageOutsidePoint2)
  RT_FIELD(newDog)
  RT_FIELD(newDogEndPoint)
RT_TYPE_END

const TreatmentView::PatientLook& DogView::look() const {
  static const PatientLook kLook{"dog", &SoundManager::PlayDogSound,
                                 {{"dog-face-calm", "dog-eyes-closed"}, {"dog-face-happy", "dog-eyes-closed"}, {"dog-face-hurt", "dog-eyes-closed-hurt"}}};
  return kLook;
}

namespace {

WrapUpSettings dogWrapUp() {
  WrapUpSettings s;
  s.toolsCompletedDelay = 0.5;
  s.textToStamp = 0.3;
  s.stampEase = Ease::easeInBounce;
  s.stampToParticle = 0.3;
  s.afterPopupClose = "dogBandgeGoesOut";
  s.afterPopupCloseDelay = 0.7;
  s.blackScreenToReveal = 1;
  s.revealMethod = "newDogComes";
  s.nextAnimal = 2;  // the bunny
  return s;
}

// The scan's warning, then the stomach popup a step of the view opens; it
// closes once the six objects are in the bin.
WarningPopupSettings stomachPopupSettings() {
  // The sixth counted object closes the popup: popupClose is called by name, and injectionComesInn
  // follows. itemsToClose has to equal the number of entries in stomachObject, or the popup would
  // close too early or not at all.
  WarningPopupSettings s;
  s.warningCue = true;
  s.openCue = true;
  s.afterOpen = "trashComesInn";
  s.afterOpenDelay = 0.5;
  s.itemsToClose = 6;
  s.closeMethod = "popupClose";
  s.closeDelay = 1;
  s.closeCue = false;
  s.exit = PopupExit::Deactivate;
  s.afterClose = "injectionComesInn";
  s.afterCloseDelay = 1.5;
  return s;
}

constexpr double kPushedToTable = 1.1;  // plunger pushed -> usedInjectionTablePoint
constexpr const char* kStomachTag = "stomachobjects";

void scanningLoop(bool on) {
  if (SoundManager* sm = SoundManager::instance()) sm->PlayscanningLoop(on);
}

}  // namespace

// The base and syringe_ are given addresses of fields, since the wiring is filled in only after
// construction. injectionFlag is shared the same way, so the registered field and the syringe work
// on one value.
DogView::DogView()
    : TreatmentView(dogWrapUp(), MotionSettings{0.05f, FillOutStyle::SingleStep}),
      stomach_(stomachPopupSettings()),
      syringe_(*this,
               {&injection, &injectionHitPoint, &injectionUsed, &injectionHandle, &injectionHandleEndPoint,
                &surringeImage, &injectionFlag},
               kPushedToTable) {
  useFace(&expressions, &faceImages, &eyeClose);
}

// Each cut is paired with the point where a plaster lies on it. The plaster handlers look cuts up
// by these names, and onCollisionWithPaster1 also compares with "Cut2" directly, so a new name has
// to change there too.
void DogView::prepare() {
  cuts_.addWound("Cut1", cut1, bandage1EndPoint);
  cuts_.addWound("Cut2", cut2, bandage2EndPoint);
  callLater("SetViewContents", 0.1);
}

// ------------------------------------------------------------------ intro

void DogView::SetViewContents() {
  // The setting read below counts as on unless it is exactly "false". It is applied before the
  // chain starts, so the three tools have it before their stages begin; an unwired tool or one
  // without an ApplicatorListener is passed over.
  if (GameManager* gm = gameManager()) gm->currentScene = GameUtils::DOG_VIEW_SCENE;
  // The tongs and the plasters act where the child drops them, not on the
  // first object or cut they pass on the way ("tools.actWhereDropped").
  if (world().system<rt::SystemServices>().config(kActWhereDroppedSetting, "true") != "false")
    for (rt::Object* tool : {picker.get(), bandage1.get(), bandage2.get()})
      if (auto* listener = tool ? tool->find<ApplicatorListener>() : nullptr) listener->placeOnDrop = true;
  bottomTablePositioning();
  animalFaceMovement();
}

void DogView::bottomTablePositioning() {
  cue(&SoundManager::PlayToolComesSound);
  slide(bottomTable, bottomTableEndPoint, 0.5f, Ease::easeInBounce);
  callLater("dogPositioning", 0.7);
}

void DogView::animalFaceMovement() {
  turnTo(dogFace, -5, 4, Ease::linear, LoopType::pingPong);
  turnTo(dogTale, -10, 2, Ease::linear, LoopType::pingPong);
}

void DogView::dogPositioning() {
  slide(dog, dogEndPoint, 0.4f, Ease::easeInBounce);
  callLater("sideTablePositioning", 0.5);
}

void DogView::sideTablePositioning() {
  cue(&SoundManager::PlayDogSound);
  slide(sideTable, sideTableEndPoint, 0.5f, Ease::easeInBounce);
  callLater("scannerMachineComesInn", 0.7);
}

// ---------------------------------------------------------------- scanner

void DogView::scannerMachineComesInn() {
  toolComesIn(scannerMachine, scannerMachineEndPoint, "makingScannerListenerOn", 0.5);
}

void DogView::makingScannerListenerOn() { enableListener(scanner, true); }

// The picture may still be paused from the last scannerEndDrag, so it is resumed before the new
// sweep starts. The hurt face comes before the check and so does not depend on blankImage.
void DogView::scannerBeginDrag() {
  looksHurt();
  if (!blankImage) return;
  rt::tween::resume(*blankImage);
  // The scan picture sweeps while the scanner is held.
  slide(blankImage, blankImageMovingPoint, 0.5f, Ease::linear, LoopType::pingPong);
}

// Putting the picture back matters for the next drag: the sweep starts from wherever the picture
// is, so one left halfway would swing over a shorter stretch.
void DogView::scannerEndDrag() {
  if (!blankImage) return;
  rt::tween::pause(*blankImage);
  if (blankImageStartPoint) blankImage->setWorldPosition(blankImageStartPoint->worldPosition());
}

void DogView::onCollisionWithScanner() {
  // The listener has switched the scanner off where it touched; no drag end
  // follows, so the sweep goes on until scannerWorking hides it.
  slide(scanner, scannerEndPoint, 0.5f, Ease::linear);
  scanningLoop(false);
  cue(&SoundManager::PlayBeepSound);
  answerTool(scanner);
  // The scanner arrives after 0.5 seconds, just before this call. From here to the stomach popup
  // the delays are 0.6, 2.5, 1 and 0.6, about 4.7 seconds in all.
  callLater("scannerWorking", 0.6);
}

void DogView::scannerWorking() {
  show(blankImage, false);
  show(scanImage, true);
  stomach_.showWarning(warningImage);
  callLater("scanneGoesOut", 2.5);
}

void DogView::scanneGoesOut() {
  looksCalm();
  WarningPopup::hideWarning(warningImage);
  slide(scanner, scannerStartPoint, 0.5f, Ease::linear);
  callLater("scannerMachineGoesOut", 1);
}

void DogView::scannerMachineGoesOut() {
  slide(scannerMachine, scannerMachineStartPoint, 0.5f, Ease::linear);
  callLater("stomachPopupActive", 0.6);
}

// ---------------------------------------------------------------- stomach

void DogView::stomachPopupActive() { stomach_.open(*this, stomachPopup); }

void DogView::trashComesInn() { toolComesIn(trash, trashEndPoint, "makingTrashListenerOn", 0.5); }

void DogView::makingTrashListenerOn() {
  enableCollider(trash, true);
  toolComesIn(picker, pickerEndPoint, "pickerListenerOn", 0.5, {.toolSound = false});
}

void DogView::pickerListenerOn() { enableListener(picker, true); }

void DogView::pickerBeginDrag() {}

void DogView::setPickerSprite(const rt::SpriteRef& sprite) {
  if (!picker) return;
  if (auto* img = picker->find<rt::Image>()) img->setSprite(sprite);
}

// The load is read from the scene: an object is held while it is the picker's first child and
// carries the stomach tag. No flag has to be kept in step, but whoever attaches an object must
// also send it to the back, or another child of the picker could come first.
rt::Object* DogView::heldStomachObject() const {
  rt::Object* first = firstChild(picker);
  return first && first->tag() == kStomachTag ? first : nullptr;
}

// Returns true only with a usable object. An unknown name leaves both outputs as they were, and a
// known name whose object is not wired sets them but returns false, so they may be used only on
// true.
bool DogView::stomachObject(std::string_view name, rt::Object*& obj, rt::Object*& pickPoint) const {
  struct Entry { const char* name; rt::Object* obj; rt::Object* point; };
  const Entry entries[] = {{"Coin", coin, coinPickPoint},    {"Packet", packet, packetPickPoint},
                           {"Bone", bone, bonePickPoint},    {"Candy", candy, candyPickPoint},
                           {"Fruit", fruit, fruitPickPoint}, {"Fish", fish, fishPickPoint}};
  for (const Entry& e : entries)
    if (name == e.name) {
      obj = e.obj;
      pickPoint = e.point;
      return obj != nullptr;
    }
  return false;
}

// The bin matters only while something is carried, and a stomach object is taken only by empty
// jaws. For "Bone" the colliders of all six objects go off, bone slides to bonePickPoint and
// becomes the picker's child. Other names are ignored.
void DogView::onColisionWithPicker() {
  const std::string item = currentItem();
  if (item == "trash") {
    // Carried straight onto the bin; an empty picker touching it is ignored.
    if (!heldStomachObject()) return;
    makingColliderOff();
    setPickerSprite(closedPicker);
    enableListener(picker, false);
    slide(picker, pickerTrashPoint, 0.5f, Ease::linear);
    callLater("trashGoesTop", 0.5);
    return;
  }
  rt::Object* obj = nullptr;
  rt::Object* pickPoint = nullptr;
  if (!stomachObject(item, obj, pickPoint)) return;
  // Two objects touched in the same physics step both report; the jaws
  // hold one, and the other keeps its place (its collider comes back with
  // makingColliderOn).
  if (heldStomachObject()) return;
  makingColliderOff();
  setPickerSprite(closedPicker);
  answerTool(obj);
  slide(obj, pickPoint, 0.2f, Ease::linear);
  obj->setParent(picker);
  obj->sendToBack();  // carried: the picker's first child
}

void DogView::pickerEndDrag() {
  // A held object goes to the bin wherever the drag ends. The 0.3 seconds are longer than the 0.2
  // second slide into the jaws, so an object taken at the very end settles before the picker
  // moves.
  if (heldStomachObject()) callLater("pickergoesTrashPoint", 0.3);
  else setPickerSprite(openPicker);  // an empty grab opens again
}

void DogView::pickergoesTrashPoint() {
  enableListener(picker, false);
  slide(picker, pickerTrashPoint, 0.5f, Ease::linear);
  callLater("trashGoesTop", 0.5);
}

void DogView::trashGoesTop() {
  rt::Object* carried = heldStomachObject();
  // Both the bin contact and pickerEndDrag lead to this method. A second call for the same object
  // finds the picker empty and stops here.
  if (!carried || !trash) return;
  carried->setParent(trash);
  setPickerSprite(openPicker);
  slide(carried, trashUpperPoint, 0.5f, Ease::linear);
  startRoutine(trashGoesInn(carried->id()));
}

rt::Routine DogView::trashGoesInn(rt::ObjectId carriedId) {
  co_await rt::wait(0.3);
  rt::Object* carried = world().findObjectById(carriedId);
  if (!carried || !trash) co_return;
  carried->setParent(trash);
  carried->sendToBack();  // behind the bin's front
  slide(carried, trashLowerPoint, 0.5f, Ease::linear);
  callLater("pickerAgaiActive", 0.5);
}

void DogView::pickerAgaiActive() {
  enableListener(picker, true);
  // The object just dropped is a child of the bin by now, so it is passed over; reparenting has to
  // come first for that. When the drag ended away from the bin, this runs 0.3 + 0.5 + 0.3 + 0.5,
  // about 1.6 seconds, after the finger lifts.
  makingColliderOn();
  cue(&SoundManager::PlayTrashSound);
  if (ParticleManger* pm = ParticleManger::instance())
    if (trashUpperPoint) pm->showTrashParticle(trashUpperPoint);
  slide(picker, pickerEndPoint, 0.5f, Ease::linear);
  // The sixth object schedules popupClose.
  const ItemOutcome picked = stomach_.itemDone(*this, itemsPick);
  if (picked == ItemOutcome::NotCounted) return;
  logLine("itemsPick " + std::to_string(itemsPick));
  // After the first five objects the bin stays for the next one; the sixth sends it to
  // basketStartPoint while the popup waits to close.
  if (picked == ItemOutcome::Closes) slide(trash, basketStartPoint, 0.5f, Ease::linear);
}

void DogView::makingColliderOff() {
  for (rt::Object* o : {coin.get(), packet.get(), bone.get(), candy.get(), fruit.get(), fish.get()})
    enableCollider(o, false);
}

void DogView::makingColliderOn() {
  // Only what is still in the stomach can be taken: an object picked back
  // out of the bin would count twice and leave another one behind.
  for (rt::Object* o : {coin.get(), packet.get(), bone.get(), candy.get(), fruit.get(), fish.get()})
    if (o && o->parent() != trash.get()) enableCollider(o, true);
}

// Names no follow-up, so it does not advance the chain; the injection is reached through
// popupClose and the popup's settings.
void DogView::trashGoesout() { toolGoesOut(trash, trashStartPoint); }

void DogView::popupClose() { stomach_.close(*this, stomachPopup, dogBody); }

// -------------------------------------------------------------- injection

void DogView::injectionComesInn() {
  toolComesIn(injection, injectionEndPoint, "makingInjectionListenerOn", 0.5, {.toolSound = false});
}

void DogView::makingInjectionListenerOn() {
  showHint(injectionHand, injectionHandEndPoint);
  enableListener(injection, true);
}

void DogView::onCollisionWithInjection() {
  looksHurt();
  hideHint(injectionHand);
  cue(&SoundManager::PlayDogSound);
  syringe_.toHitPoint();
}

// These forward to syringe_ and are methods of the view so that they can be reached by registered
// name, as delayed calls and wired events need.
void DogView::injectionRotate() { syringe_.rotate(); }
void DogView::usedInjectionActive() { syringe_.showInPlace(); }
// A drag on the syringe in place pushes the plunger, once.
void DogView::OnDragSurringe() { syringe_.pushPlunger(); }

void DogView::usedInjectionTablePoint() { injectionGoesout(); }

void DogView::injectionGoesout() {
  looksCalm();
  pointAt(injectionHitPoint);
  toolGoesOut(injectionUsed, injectionStartPoint, "medicineTrayComesInn", 0.7);
}

// --------------------------------------------------------------- medicine

void DogView::medicineTrayComesInn() {
  toolComesIn(medicineTray, medicineTrayEndPoint, "makingMedicineListenerOn", 0.5);
}

void DogView::makingMedicineListenerOn() { enableListener(medicine, true); }

void DogView::onCollisionOfMedicine() {
  looksHurt();
  answerTool(medicine);
  slide(medicine, medicineMouthPoint, 0.5f, Ease::linear);
  callLater("scaleOutMedicine", 0.5);
}

// Shrinks the medicine to nothing over 1 second, and the tray is sent off as that ends. With the
// 0.5 second slide to the mouth, that is 1.5 seconds after contact.
void DogView::scaleOutMedicine() {
  cue(&SoundManager::playmedicineSound);
  scaleTo(medicine, 0, 1, Ease::linear);
  callLater("medicineTrayGoesout", 1);
}

void DogView::medicineTrayGoesout() {
  looksCalm();
  pointAt(dogFace);
  toolGoesOut(medicineTray, medicineTrayStartPoint, "bandageBoxComesInn", 0.7);
}

// --------------------------------------------------------------- plasters

void DogView::bandageBoxComesInn() {
  toolComesIn(bandageBox, bandageBoxEndPoint, "makingBandage1ListenerOn", 0.5);
}

// Only the first plaster is enabled here. checkPlasterCounter shows the second once one cut is
// covered, so they are used one after the other.
void DogView::makingBandage1ListenerOn() { enableListener(bandage1, true); }

// The first plaster may go on either cut. The face and the first sound answer any contact; only a
// known cut goes further. checkPlasterCounter then runs after 0.5 + 0.5 = 1 second for "Cut1" and
// 1.5 + 0.5 = 2 seconds for "Cut2".
void DogView::onCollisionWithPaster1() {
  looksHurt();
  cue(&SoundManager::PlayCollisionSound);
  const int cut = cuts_.woundNamed(currentItem());
  if (cut < 0) return;
  // The second cut is further away: the plaster takes longer to settle.
  const bool second = currentItem() == "Cut2";
  if (second) cue(&SoundManager::PlayCollisionSound);
  cuts_.lay(*this, bandage1, cut, dogBody, 0.5f);
  answerTool(bandage1);
  callLater("bandageGoesOut", second ? 1.5 : 0.5);
}

void DogView::onCollisionWithPaster2() {
  const int cut = cuts_.woundNamed(currentItem());
  if (cut < 0) return;
  cue(&SoundManager::PlayCollisionSound);
  cuts_.lay(*this, bandage2, cut, dogBody, 0.5f);
  answerTool(bandage2);
  callLater("bandageGoesOut", 0.5);
}

void DogView::bandageGoesOut() {
  // The cut the plaster was laid on, counted once.
  plasterCounter = cuts_.coverLaid();
  callLater("checkPlasterCounter", 0.5);
}

// Relies on bandageGoesOut having stored the new count: 1 brings out the second plaster, 2 ends
// the stage, and other values do nothing.
void DogView::checkPlasterCounter() {
  if (plasterCounter == 1) show(bandage2, true);
  if (plasterCounter == 2) callLater("bandageBoxGoesout", 0.5);
}

void DogView::bandageBoxGoesout() {
  looksCalm();
  toolGoesOut(bandageBox, bandageBoxStartPoint, "meatPlateComesInn", 0.7);
}

// ------------------------------------------------------------------- meat

void DogView::meatPlateComesInn() {
  looksCalm();
  lastTreatmentDone();
  toolComesIn(meatPlate, plateEndPoint, "meatPlateListenerOn", 0.5);
}

void DogView::meatPlateListenerOn() { enableListener(meat, true); }

void DogView::OnCollisionWithMeat() {
  enableListener(meat, false);
  answerTool(meat);
  slide(meat, meatEatingPoint, 0.5f, Ease::linear);
  callLater("meatEating1", 0.7);
}

void DogView::meatBite(rt::Object* point, bool bite, const char* next, double delay) {
  if (bite) cue(&SoundManager::PlayBiteSound);
  if (meat) fillOut(meat->find<rt::Image>());
  slide(meat, point, 0.5f, Ease::easeInBack);
  callLater(next, delay);
}

void DogView::meatEating1() { meatBite(meatEatingPoint1, true, "meatEating2", 0.5); }
void DogView::meatEating2() { meatBite(meatEatingPoint2, true, "meatEating3", 0.5); }
void DogView::meatEating3() { meatBite(meatEatingPoint3, false, "plateGoesOut", 0.6); }

// toolsCompleted comes from the base class through RT_INHERIT, with the delay of 0.5 set in
// dogWrapUp.
void DogView::plateGoesOut() {
  toolGoesOut(meatPlate, plateStartPoint, "toolsCompleted", wrapUp_.toolsCompletedDelay);
}

// ---------------------------------------------------------------- wrap-up

void DogView::dogBandgeGoesOut() {
  // Named in dogWrapUp as the step after the popup closes. The plasters leave together, each to
  // its own point, and bandageStepDone is called while they are still sliding.
  cue(&SoundManager::PlayShampooSound);
  slide(bandage1, bandageOutsidePoint, 0.5f, Ease::linear);
  slide(bandage2, bandageOutsidePoint2, 0.5f, Ease::linear);
  bandageStepDone();
}

void DogView::newDogComes() { revealHealedAnimal(); }

}  // namespace game
