/*
 * Runs the panda's treatment as a chain of steps that mostly name their successor as a string with
 * a delay: intro, x-ray, bones popup, head and arm bandage, medicine, a meal, then the wrap-up.
 * prepare sets up the swellings and starts the chain. A tool is usually brought in by one step and
 * has its listener enabled by the next, after which a contact or drag method carries the chain on.
 * The popup, the swellings and the meal are delegated to bones_, swellings_ and feeding_; motion,
 * faces and sounds go through TreatmentView.
 */
#include "treatment/panda_view.h"

#include <string>

#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/sound_manager.h"
#include "platform/tween/tween.h"

namespace game {

using rt::Ease;
using rt::LoopType;

// Delayed calls and the settings below refer to methods by these names, so renaming one means
// changing the matching strings as well.
RT_TYPE_BEGIN(PandaView)
  RT_INHERIT(TreatmentView)
  // Intro.
  RT_METHOD(SetViewContents)
  RT_METHOD(animalFaceMovement)
  RT_METHOD(pandaPositioning)
  RT_METHOD(sideTablePositioning)
  // X-ray.
  RT_METHOD(xrayMachineComesInn)
  RT_METHOD(xrayMachineListenerOn)
  RT_METHOD(xrayMachineBeginDrag)
  RT_METHOD(xrayMachineDrag)
  RT_METHOD(xrayMachineEndDrag)
  RT_METHOD(onCollisionWithXrayMachine)
  RT_METHOD(xrayMachineShake)
  RT_METHOD(xrayMachineGoOutside)
  RT_METHOD(bonesPopupActive)
  // Bones.
  RT_METHOD(onCliockWarningButton)
  RT_METHOD(OnCollisionWithBones)
  RT_METHOD(bonesPopupClose)
  // Bandages.
  RT_METHOD(headBandageComesInn)
  RT_METHOD(headBandageListenerOn)
  RT_METHOD(onCollisionWithHadBandage)
  RT_METHOD(armBandageComesInn)
  RT_METHOD(ArmBandageListenerOn)
  RT_METHOD(onCollisionWithArmBandage)
  // Medicine.
  RT_METHOD(medicineTrayComesInn)
  RT_METHOD(makingMedicineListenerOn)
  RT_METHOD(onCollisionOfMedicine)
  RT_METHOD(scaleOutMedicine)
  RT_METHOD(medicineTrayGoesout)
  // Food.
  RT_METHOD(plateComesInn)
  RT_METHOD(spoonListenerOn)
  RT_METHOD(onCollisionSpoonWithMouth)
  RT_METHOD(spoonEmpty)
  RT_METHOD(smoothStartPoint)
  RT_METHOD(spoonAgainActive)
  RT_METHOD(platesGoOutside)
  // Wrap-up.
  RT_METHOD(pandaBandgeGoesOut)
  RT_METHOD(newPandaComes)

  RT_FIELD(boneCounter)
  RT_FIELD(dragCounter)
  RT_FIELD(eatingCounter)
  RT_FIELD(startXrayPosition)
  RT_FIELD(startXrayMachinePosition)
  RT_FIELD(panda)
  RT_FIELD(pandaEndPoint)
  RT_FIELD(sideTable)
  RT_FIELD(sideTableEndPoint)
  RT_FIELD(pandaFace)
  RT_FIELD(expressions)
  RT_FIELD(faceImages)
  RT_FIELD(XrayMachine)
  RT_FIELD(xrayMachineEndPoint)
  RT_FIELD(xrayMachineStartPoint)
  RT_FIELD(xrayimage)
  RT_FIELD(warningImage)
  RT_FIELD(bonesPopup)
  RT_FIELD(headBandage)
  RT_FIELD(ArmBandage)
  RT_FIELD(bandageEndPoint)
  RT_FIELD(headBandageHand)
  RT_FIELD(headHandEndPOint)
  RT_FIELD(armHand)
  RT_FIELD(armHandEndPoint)
  RT_FIELD(headSwell)
  RT_FIELD(armSwell)
  RT_FIELD(headBandage1)
  RT_FIELD(ArmBandage1)
  RT_FIELD(headBandageOutPoint)
  RT_FIELD(armBandageOutPoint)
  RT_FIELD(medicineTray)
  RT_FIELD(medicineTrayEndPoint)
  RT_FIELD(medicineTrayStartPoint)
  RT_FIELD(medicine)
  RT_FIELD(medicineMouthPoint)
  RT_FIELD(plate)
  RT_FIELD(plateEndPoint)
  RT_FIELD(plateStartPoint)
  RT_FIELD(spoon)
  RT_FIELD(spoonSprites)
  RT_FIELD(spoonEndPoint)
  RT_FIELD(spoonMouthPoint)
  RT_FIELD(mouth)
  RT_FIELD(newPanda)
  RT_FIELD(newPandaEndPoint)
RT_TYPE_END

const TreatmentView::PatientLook& PandaView::look() const {
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // valid.
  static const PatientLook kLook{"panda", &SoundManager::PlayPandaSound,
                                 {{"panda-face-calm", "panda-eyes-closed"}, {"panda-face-hurt", "panda-eyes-closed"}}};
  return kLook;
}

namespace {

// Timings and hooks for the shared wrap-up. The two method names lead back into this view, to
// pandaBandgeGoesOut and newPandaComes.
WrapUpSettings pandaWrapUp() {
  WrapUpSettings s;
  s.toolsCompletedDelay = 0.6;
  s.textToStamp = 0.3;
  s.stampEase = Ease::easeInBounce;
  s.stampToParticle = 0.3;
  s.afterPopupClose = "pandaBandgeGoesOut";
  s.afterPopupCloseDelay = 1.2;
  s.blackScreenToReveal = 2;
  s.revealMethod = "newPandaComes";
  s.nextAnimal = 0;  // the cycle starts again with the cat
  s.navigateWithSetGameScene = true;
  return s;
}

// Five finished items lead to bonesPopupClose, and closing leads to the head bandage. itemsToClose
// has to match the number of bones the child can finish, or the chain stops at the popup.
WarningPopupSettings bonesPopupSettings() {
  WarningPopupSettings s;
  s.itemsToClose = 5;
  s.closeMethod = "bonesPopupClose";
  s.closeDelay = 1.5;
  s.afterClose = "headBandageComesInn";
  s.afterCloseDelay = 0.5;
  return s;
}

// The meal is the last tool stage: its doneMethod is toolsCompleted, which hands over to the
// wrap-up.
SpoonFeedingSettings pandaFeeding() {
  SpoonFeedingSettings s;
  s.bites = 4;
  s.plateInToSpoon = 0.6;
  s.lastBiteToPlateOut = 0.3;
  s.plateOutToDone = 0.6;
  s.doneMethod = "toolsCompleted";
  return s;
}

// Counted in calls of xrayMachineDrag, not in distance or time.
constexpr int kXrayStepsToScan = 200;
constexpr int kHeadSwelling = 0;  // wounds of swellings_, in the order prepare adds them
constexpr int kArmSwelling = 1;
// Where the x-ray picture sits against the machine's displacement, in the
// units of the picture's parent: the layout the template is drawn for.
constexpr float kXrayOffsetX = -370;
constexpr float kXrayOffsetY = 180;

}  // namespace

// feeding_ receives the addresses of the fields, not their values, so it sees whatever they are
// given after construction. useFace takes addresses for the same reason.
PandaView::PandaView()
    : TreatmentView(pandaWrapUp(), MotionSettings{0.02f, FillOutStyle::Repeating}),
      bones_(bonesPopupSettings()),
      feeding_(*this,
               {&plate, &plateEndPoint, &plateStartPoint, &spoon, &spoonEndPoint, &spoonMouthPoint,
                &mouth, &spoonSprites, &eatingCounter},
               pandaFeeding()) {
  useFace(&expressions, &faceImages);
}

void PandaView::prepare() {
  // The listener reads the scene name from the first contact on, so it is
  // written as soon as the view exists, before its set-up runs.
  if (GameManager* gm = gameManager()) gm->currentScene = GameUtils::PANDA_VIEW_SCENE;
  // The order fixes the indices: the head is added first and becomes 0, the arm becomes 1.
  // Swapping these lines without changing kHeadSwelling and kArmSwelling would cover the wrong
  // swelling.
  swellings_.addWound("HeadBandage", headSwell);
  swellings_.addWound("ArmBandage", armSwell);
  callLater("SetViewContents", 0.1);
}

// ------------------------------------------------------------------ intro

void PandaView::SetViewContents() {
  // Both rest positions must be read before the machine slides in, because xrayMachineDrag
  // measures its displacement from them.
  if (xrayimage) startXrayPosition = xrayimage->localPosition();
  if (XrayMachine) startXrayMachinePosition = XrayMachine->localPosition();
  animalFaceMovement();
  pandaPositioning();
}

void PandaView::animalFaceMovement() { turnTo(pandaFace, -4, 3, Ease::linear, LoopType::pingPong); }

void PandaView::pandaPositioning() {
  cue(&SoundManager::PlayToolComesSound);
  slide(panda, pandaEndPoint, 0.8f, Ease::easeInBounce);
  // The slide takes 0.8 s, so the side table follows 0.1 s after the panda has arrived.
  callLater("sideTablePositioning", 0.9);
}

void PandaView::sideTablePositioning() {
  greet(&SoundManager::PlayPandaSound);
  // The first tool is called by the template once the table has arrived.
  slide(sideTable, sideTableEndPoint, 0.5f, Ease::easeInBounce);
}

// ------------------------------------------------------------------ x-ray

void PandaView::xrayMachineComesInn() {
  toolComesIn(XrayMachine, xrayMachineEndPoint, "xrayMachineListenerOn", 0.6);
}

void PandaView::xrayMachineListenerOn() { enableListener(XrayMachine, true); }

// While dragged, the machine shows its first child in place of its own image; xrayMachineEndDrag
// swaps them back, so the two methods must stay mirror images.
void PandaView::xrayMachineBeginDrag() {
  show(firstChild(XrayMachine), true);
  enableImage(XrayMachine, false);
}

void PandaView::xrayMachineDrag() {
  looksHurt();
  if (XrayMachine && xrayimage) {
    // The picture moves against the machine, so it holds still on screen
    // while the window passes over it.
    const rt::Vec3 m = XrayMachine->localPosition();
    const rt::Vec3& m0 = startXrayMachinePosition;
    const rt::Vec3& p0 = startXrayPosition;
    // Worked example for x: with m0.x = 0, p0.x = 10 and the machine at -600, the picture goes to
    // 600 + (10 - 370) = 240. Move the machine 50 to the right and the picture goes to 190, so the
    // sum of both stays at -360. z is kept as it is.
    xrayimage->setLocalPosition({(m0.x - m.x) + (p0.x + kXrayOffsetX), (m0.y - m.y) + (p0.y + kXrayOffsetY),
                                 xrayimage->localPosition().z});
  }
  // The count carries over between drags, since neither the start nor the end of a drag resets it:
  // 120 moves in one drag and 80 in the next reach 200.
  ++dragCounter;
  if (dragCounter >= kXrayStepsToScan) {
    // The scanning loop is stopped here, when the count is reached, rather than when the finger
    // lifts.
    if (SoundManager* sm = SoundManager::instance()) sm->PlayscanningLoop(false);
    enableListener(XrayMachine, false);
    answerTool(XrayMachine);
    callLater("xrayMachineShake", 0.3);
  }
}

void PandaView::xrayMachineEndDrag() {
  show(firstChild(XrayMachine), false);
  enableImage(XrayMachine, true);
}

// Contact does nothing here; the scan is completed by the drag count in xrayMachineDrag.
void PandaView::onCollisionWithXrayMachine() {}

void PandaView::xrayMachineShake() {
  shake(XrayMachine);
  if (XrayMachine) rt::tween::pause(*XrayMachine);  // holds the shake just started
  toolGoesOut(XrayMachine, xrayMachineStartPoint, "bonesPopupActive", 0.3);
}

void PandaView::xrayMachineGoOutside() { toolGoesOut(XrayMachine, xrayMachineStartPoint); }

// Shows just the warning; the popup itself is opened by onCliockWarningButton.
void PandaView::bonesPopupActive() { bones_.showWarning(warningImage); }

// ------------------------------------------------------------------ bones

void PandaView::onCliockWarningButton() { bones_.open(*this, bonesPopup, warningImage); }

// boneCounter goes along with each report, and bones_ compares progress with the five items set in
// bonesPopupSettings.
void PandaView::OnCollisionWithBones() { bones_.itemDone(*this, boneCounter); }

void PandaView::bonesPopupClose() {
  // The sparkle shows where the (now hidden) warning button was.
  if (bones_.close(*this, bonesPopup, warningImage)) looksCalm();
}

// --------------------------------------------------------------- bandages

void PandaView::headBandageComesInn() {
  looksCalm();
  // Both bandages use the same bandageEndPoint, so the arm bandage is brought in only after the
  // head bandage has been used.
  toolComesIn(headBandage, bandageEndPoint, "headBandageListenerOn", 0.5);
}

void PandaView::headBandageListenerOn() {
  showHint(headBandageHand, headHandEndPOint);
  enableListener(headBandage, true);
}

// The listener has already shown the bandage on the swelling.
void PandaView::onCollisionWithHadBandage() {
  looksHurt();
  hideHint(headBandageHand);
  swellings_.cover(kHeadSwelling);
  // The face stays hurt while the arm bandage arrives; ArmBandageListenerOn calms it again.
  callLater("armBandageComesInn", 1);
}

void PandaView::armBandageComesInn() {
  toolComesIn(ArmBandage, bandageEndPoint, "ArmBandageListenerOn", 0.5);
}

void PandaView::ArmBandageListenerOn() {
  looksCalm();
  showHint(armHand, armHandEndPoint);
  enableListener(ArmBandage, true);
}

void PandaView::onCollisionWithArmBandage() {
  looksHurt();
  hideHint(armHand);
  swellings_.cover(kArmSwelling);
  // From here the view does not ask for the calm face again until the spoon reaches the mouth.
  callLater("medicineTrayComesInn", 1);
}

// --------------------------------------------------------------- medicine

void PandaView::medicineTrayComesInn() {
  toolComesIn(medicineTray, medicineTrayEndPoint, "makingMedicineListenerOn", 0.5);
}

void PandaView::makingMedicineListenerOn() { enableListener(medicine, true); }

void PandaView::onCollisionOfMedicine() {
  looksHurt();
  cue(&SoundManager::playmedicineSound);
  answerTool(medicine);
  slide(medicine, medicineMouthPoint, 0.5f, Ease::linear);
  // Matches the 0.5 s slide, so the medicine starts to shrink when it arrives at the mouth. Change
  // both durations together.
  callLater("scaleOutMedicine", 0.5);
}

void PandaView::scaleOutMedicine() {
  scaleTo(medicine, 0, 1, Ease::linear);
  // Waits out the one second of shrinking, so the tray leaves about 1.5 s after the medicine was
  // touched.
  callLater("medicineTrayGoesout", 1);
}

void PandaView::medicineTrayGoesout() {
  pointAt(pandaFace);
  toolGoesOut(medicineTray, medicineTrayStartPoint, "plateComesInn", 0.7);
}

// ------------------------------------------------------------------- food

void PandaView::plateComesInn() {
  // Reported before the plate moves, so the template is told that treatment has ended before
  // feeding begins.
  lastTreatmentDone();
  feeding_.plateComesInn();
}
// This and the other one-line feeding methods give feeding_'s steps a name on this view; the
// sequence itself is kept in feeding_.
void PandaView::spoonListenerOn() { feeding_.spoonListenerOn(); }

void PandaView::onCollisionSpoonWithMouth() {
  // Ends the hurt look left over from the medicine.
  looksCalm();
  answerTool(spoon);
  feeding_.spoonTouched(currentItem());
}

void PandaView::spoonEmpty() { feeding_.spoonEmpty(); }
void PandaView::smoothStartPoint() { feeding_.smoothStartPoint(); }
void PandaView::spoonAgainActive() { feeding_.spoonAgainActive(); }
void PandaView::platesGoOutside() { feeding_.platesGoOutside(); }

// ---------------------------------------------------------------- wrap-up

void PandaView::pandaBandgeGoesOut() {
  cue(&SoundManager::PlayToolGoesSound);
  // Both bandages leave at the same time, each to its own point. bandageStepDone must still be
  // called last, to tell the template that the panda's own step has been carried out.
  slide(headBandage1, headBandageOutPoint, 0.5f, Ease::linear);
  slide(ArmBandage1, armBandageOutPoint, 0.5f, Ease::linear);
  bandageStepDone();
}

// Named as revealMethod in pandaWrapUp; the reveal itself is shared template code.
void PandaView::newPandaComes() { revealHealedAnimal(); }

}  // namespace game
