/*
 * Plays the bunny's treatment as a chain of short steps, each of which starts a movement and names
 * the next step with a delay. The chain pauses where a tool's listener is switched on and resumes
 * in a collision or drag method, which reads currentItem where it has to know what was touched.
 * Spoon, popup, pimples and syringe are run by four helper objects that work on this view's fields
 * and counters. The ear germ, the swaying face and the insects move in loops of their own beside
 * the chain, so they must not be used to time it.
 */
#include "treatment/bunny_view.h"

#include <string>

#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/sound_manager.h"
#include "platform/scene/world.h"

namespace game {

using rt::Ease;
using rt::LoopType;

// Steps are passed on as strings, such as "eyeDrooperListenerOn", and those strings match the
// spelling registered here, odd or not. Rename a method here, in the class and in the strings
// together. insectPositioning is absent because it is started directly as a routine.
RT_TYPE_BEGIN(BunnyView)
  RT_INHERIT(TreatmentView)
  // Intro.
  RT_METHOD(SetViewContents)
  RT_METHOD(animalFaceMovement)
  RT_METHOD(bottomTablePositioning)
  RT_METHOD(bunnyPositioning)
  RT_METHOD(sideTablePositioning)
  RT_METHOD(earGermActive)
  RT_METHOD(earGermInActive)
  // Eye drops.
  RT_METHOD(eyeDropperComesInn)
  RT_METHOD(eyeDrooperListenerOn)
  RT_METHOD(OnCollisionWithEyes)
  RT_METHOD(eyeDropperRotation)
  RT_METHOD(eyeDropActive)
  RT_METHOD(rednessRemoved)
  RT_METHOD(eyeDropperStraight)
  RT_METHOD(eyeDropperGoesToStartPoint)
  // Injection.
  RT_METHOD(injectionComesInn)
  RT_METHOD(makingInjectionListenerOn)
  RT_METHOD(onCollisionWithInjection)
  RT_METHOD(injectionRotate)
  RT_METHOD(usedInjectionActive)
  RT_METHOD(OnDragSurringe)
  RT_METHOD(usedInjectionTablePoint)
  RT_METHOD(injectionGoesout)
  // Mirror and germs.
  RT_METHOD(mirrorComesInn)
  RT_METHOD(mirrorListenerOn)
  RT_METHOD(OnCollisionOfMirror)
  RT_METHOD(openGermsPopUp)
  RT_METHOD(germKillingDown)
  RT_METHOD(closeGermsPopUp)
  RT_METHOD(mirrorGoesOut)
  // Pimples.
  RT_METHOD(BottleComesInn)
  RT_METHOD(brushListenerOn)
  RT_METHOD(SwabBrushBeginDrag)
  RT_METHOD(SwabBrushEndDrag)
  RT_METHOD(onCollisionWithSwabBrush)
  RT_METHOD(checkPimples)
  RT_METHOD(brushPositioning)
  RT_METHOD(bottleGoesOut)
  // Food.
  RT_METHOD(plateComesInn)
  RT_METHOD(spoonListenerOn)
  RT_METHOD(onCollisionSpoonWithMouth)
  RT_METHOD(spoonEmpty)
  RT_METHOD(smoothStartPoint)
  RT_METHOD(spoonAgainActive)
  RT_METHOD(platesGoOutside)
  // Wrap-up.
  RT_METHOD(newBunnyComes)

  RT_FIELD(myCounter)
  RT_FIELD(eyecounter)
  RT_FIELD(injectionFlag)
  RT_FIELD(pimpleCounter)
  RT_FIELD(eatingCounter)
  RT_FIELD(counter)
  RT_FIELD(killingCounter)
  RT_FIELD(insect1)
  RT_FIELD(insect2)
  RT_FIELD(insect3)
  RT_FIELD(insect4)
  RT_FIELD(insect5)
  RT_FIELD(bottomTable)
  RT_FIELD(bottomTableEndPoint)
  RT_FIELD(bunny)
  RT_FIELD(bunnyEndPoint)
  RT_FIELD(sideTable)
  RT_FIELD(sideTableEndPoint)
  RT_FIELD(bunnyFace)
  RT_FIELD(expressions)
  RT_FIELD(faceImages)
  RT_FIELD(eyeClose)
  RT_FIELD(earGerm)
  RT_FIELD(earGermEndPoint)
  RT_FIELD(earGermStartPoint)
  RT_FIELD(eyeDropper)
  RT_FIELD(eyeDropperEndPoint)
  RT_FIELD(eyeDropperStartPoint)
  RT_FIELD(rightEyePoint)
  RT_FIELD(leftEyePoint)
  RT_FIELD(rightEyeDrop)
  RT_FIELD(leftEyeDrop)
  RT_FIELD(redRightEyeImage)
  RT_FIELD(redLeftEyeImage)
  RT_FIELD(eyeHand)
  RT_FIELD(eyeHandEndPoint)
  RT_FIELD(injection)
  RT_FIELD(injectionEndPoint)
  RT_FIELD(injectionHitPoint)
  RT_FIELD(injectionUsed)
  RT_FIELD(injectionStartPoint)
  RT_FIELD(injectionHandle)
  RT_FIELD(injectionHandleEndPoint)
  RT_FIELD(surringeImage)
  RT_FIELD(injectionHand)
  RT_FIELD(injectionHandEndPoint)
  RT_FIELD(mirror)
  RT_FIELD(mirrorEndPoint)
  RT_FIELD(mirrorHitPoint)
  RT_FIELD(mirrorStartPoint)
  RT_FIELD(germsPopup)
  RT_FIELD(insects)
  RT_FIELD(insectPositions)
  RT_FIELD(swabBottle)
  RT_FIELD(swabBottleEndPoint)
  RT_FIELD(swabBottleStartPoint)
  RT_FIELD(brush)
  RT_FIELD(brushStartPoint)
  RT_FIELD(pimple1)
  RT_FIELD(pimple2)
  RT_FIELD(pimple3)
  RT_FIELD(pimple4)
  RT_FIELD(rashArrow1)
  RT_FIELD(rashArrow2)
  RT_FIELD(rashArrow3)
  RT_FIELD(rashArrow4)
  RT_FIELD(plate)
  RT_FIELD(plateEndPoint)
  RT_FIELD(plateStartPoint)
  RT_FIELD(spoon)
  RT_FIELD(spoonSprites)
  RT_FIELD(spoonEndPoint)
  RT_FIELD(spoonMouthPoint)
  RT_FIELD(mouth)
  RT_FIELD(newBunny)
  RT_FIELD(newBunnyEndPoint)
RT_TYPE_END

const TreatmentView::PatientLook& BunnyView::look() const {
  // Static because a reference to it is returned. The first pair of names is the calm face and the
  // second the hurt one, the same order as in faceImages.
  static const PatientLook kLook{"bunny", &SoundManager::PlayBunnySound,
                                 {{"bunny-face", "bunny-eyes-closed"}, {"bunny-face-hurt", "bunny-eyes-closed"}}};
  return kLook;
}

namespace {

// Fields not set here stay as WrapUpSettings sets them up. The two method names are strings, so
// the compiler does not notice a misspelt one.
WrapUpSettings bunnyWrapUp() {
  WrapUpSettings s;
  s.toolsCompletedDelay = 0.5;
  s.textToStamp = 0.4;
  s.stampEase = Ease::easeInBounce;
  s.stampToParticle = 0.4;
  s.afterPopupClose = "blackScreenActive";  // no bandage step
  s.afterPopupCloseDelay = 1.5;
  s.blackScreenToReveal = 2;
  s.revealMethod = "newBunnyComes";
  s.nextAnimal = 3;  // the tiger
  return s;
}

// After the third bite the plate leaves 0.7 s later, and 0.5 s after that "toolsCompleted" leads
// into the wrap-up.
SpoonFeedingSettings bunnyFeeding() {
  SpoonFeedingSettings s;
  s.bites = 3;
  s.plateInToSpoon = 0.6;
  s.lastBiteToPlateOut = 0.7;
  s.plateOutToDone = 0.5;
  s.doneMethod = "toolsCompleted";
  return s;
}

// itemsToClose has to equal the number of insects that can be tapped. It is written apart from
// kInsects, so another insect means changing both, plus a flag, a case in insectFlag and a column
// in kInsectPlaces. BottleComesInn switches the popup off and so must not run before the shrinking
// is over; both times are 1 s.
WarningPopupSettings germsPopupSettings() {
  WarningPopupSettings s;
  s.warningCue = false;  // the mirror opens it; there is no warning
  s.openCue = true;
  s.openScaleTime = 1;
  s.openEase = Ease::easeInBack;
  s.itemsToClose = 5;
  s.closeMethod = "closeGermsPopUp";
  s.closeDelay = 0.5;
  s.closeCue = true;
  s.exit = PopupExit::FadeAndShrink;
  s.shrinkTime = 1;
  s.shrinkEase = Ease::easeInBack;
  s.afterClose = "BottleComesInn";
  s.afterCloseDelay = 1;
  return s;
}

constexpr int kInsects = 5;
// In float, five subtractions from 1 leave about 0.00000003 instead of 0, which is why a sixth rub
// is needed.
constexpr float kPimpleStep = 0.2f;
constexpr double kPushedToTable = 1.5;  // plunger pushed -> usedInjectionTablePoint  // alpha per swab contact

// Where each insect goes at steps 1, 2 and 3 of its motion: indices into
// insectPositions, one row per step, one column per insect.
constexpr int kInsectPlaces[3][kInsects] = {
    {0, 1, 2, 3, 4},
    {4, 3, 5, 1, 0},
    {7, 8, 1, 6, 3},
};

}  // namespace

// The helpers receive addresses of this view's fields, so they see what the fields hold when a
// step runs, not what they held at construction. The fields are declared before the helpers in the
// class and therefore exist when these addresses are taken.
BunnyView::BunnyView()
    : TreatmentView(bunnyWrapUp(), MotionSettings{0.05f, FillOutStyle::SingleStep}),
      feeding_(*this,
               SpoonFeedingParts{&plate, &plateEndPoint, &plateStartPoint, &spoon, &spoonEndPoint,
                                 &spoonMouthPoint, &mouth, &spoonSprites, &eatingCounter},
               bunnyFeeding()),
      germs_(germsPopupSettings()),
      pimples_(kPimpleStep),
      syringe_(*this,
               {&injection, &injectionHitPoint, &injectionUsed, &injectionHandle, &injectionHandleEndPoint,
                &surringeImage, &injectionFlag},
               kPushedToTable) {
  useFace(&expressions, &faceImages, &eyeClose);
}

// The spot names have to equal the names of the pimple objects, because the "Pimple" row of
// contactTable records the target's name and onCollisionWithSwabBrush looks the spot up by it. The
// pictures are added here because the constructor runs before the fields can be assigned.
void BunnyView::prepare() {
  pimples_.addSpot("Pimple1", {pimple1});
  pimples_.addSpot("Pimple2", {pimple2});
  pimples_.addSpot("Pimple3", {pimple3});
  pimples_.addSpot("Pimple4", {pimple4});
  callLater("SetViewContents", 0.1);
}

// ------------------------------------------------------------------ intro

void BunnyView::SetViewContents() {
  if (GameManager* gm = gameManager()) gm->currentScene = GameUtils::BUNNY_VIEW_SCENE;
  bottomTablePositioning();
  animalFaceMovement();
}

// Swings on without a follow-up step; no method here stops it.
void BunnyView::animalFaceMovement() { turnTo(bunnyFace, 4, 4, Ease::linear, LoopType::pingPong); }

// In the intro each delay is a little longer than the slide before it, here 0.7 s against 0.5 s,
// so one piece has landed before the next sets off.
void BunnyView::bottomTablePositioning() {
  cue(&SoundManager::PlayToolComesSound);
  slide(bottomTable, bottomTableEndPoint, 0.5f, Ease::easeInBounce);
  callLater("bunnyPositioning", 0.7);
}

void BunnyView::bunnyPositioning() {
  slide(bunny, bunnyEndPoint, 0.4f, Ease::linear);
  callLater("sideTablePositioning", 0.5);
}

// Starts the ear germ's loop as well as the next step. Call it once only: each call of
// earGermActive begins another endless chain on the same object.
void BunnyView::sideTablePositioning() {
  greet(&SoundManager::PlayBunnySound);
  earGermActive();
  slide(sideTable, sideTableEndPoint, 0.5f, Ease::easeInBounce);
  callLater("eyeDropperComesInn", 0.7);
}

// Runs until the view goes, also after the germ's picture is switched off.
void BunnyView::earGermActive() {
  slide(earGerm, earGermEndPoint, 1, Ease::linear);
  if (earGerm) ScaleAction(earGerm, 0.5f, 1, Ease::linear, LoopType::none);
  callLater("earGermInActive", 1.5);
}

// The way back, at full size again. Each half moves for 1 s and is followed 1.5 s after its start,
// so the germ rests 0.5 s at both ends and a round takes 3 s.
void BunnyView::earGermInActive() {
  slide(earGerm, earGermStartPoint, 1, Ease::linear);
  if (earGerm) ScaleAction(earGerm, 1, 1, Ease::linear, LoopType::none);
  callLater("earGermActive", 1.5);
}

// -------------------------------------------------------------- eye drops

// Reached three times: at the start, after the right eye and after the left.
void BunnyView::eyeDropperComesInn() {
  // eyecounter is still 0 at the start and after the right eye, so the dropper waits for a touch;
  // after the left eye it is 1 and the dropper leaves.
  toolComesIn(eyeDropper, eyeDropperEndPoint,
              eyecounter == 0 ? "eyeDrooperListenerOn" : "eyeDropperGoesToStartPoint", 0.5);
}

void BunnyView::eyeDrooperListenerOn() {
  if (myCounter == 1) {  // the hint shows for the first eye only
    showHint(eyeHand, eyeHandEndPoint);
    myCounter = 2;
  }
  enableListener(eyeDropper, true);
}

// currentItem holds the tag of the eye, as the EyeDropper rows record it. Those rows also switch
// off the listener and the eye's collider, so the listener has to be switched on again for the
// second eye. With any other item the hint goes but no step is scheduled.
void BunnyView::OnCollisionWithEyes() {
  hideHint(eyeHand);
  const std::string& item = currentItem();
  if (item == "LeftEye") {
    eyecounter = 1;
    slide(eyeDropper, leftEyePoint, 0.5f, Ease::linear);
  } else if (item == "RightEye") {
    eyecounter = 0;
    logLine("123");
    slide(eyeDropper, rightEyePoint, 0.5f, Ease::linear);
    enableCollider(leftEyePoint, true);  // the left eye becomes reachable
  } else {
    return;
  }
  answerTool(eyeDropper);
  callLater("eyeDropperRotation", 0.5);
}

// The sign of the turn follows the eye: 90 for the right, -90 for the left. The turn lasts 0.5 s
// and the drop appears as it ends.
void BunnyView::eyeDropperRotation() {
  if (eyecounter == 0) {
    logLine("there");
    turnTo(eyeDropper, 90, 0.5f, Ease::linear, LoopType::none);
  } else {
    turnTo(eyeDropper, -90, 0.5f, Ease::linear, LoopType::none);
  }
  callLater("eyeDropActive", 0.5);
}

void BunnyView::eyeDropActive() {
  cue(&SoundManager::playDropSound);
  // Each eye has a drop of its own, usable once: it is shown, then destroyed 0.3 s later, just
  // before the redness starts to fade at 0.4 s.
  rt::Object* drop = eyecounter == 0 ? rightEyeDrop.get() : leftEyeDrop.get();
  if (drop) {
    drop->setOn(true);
    world().destroy(*drop, 0.3);
  }
  callLater("rednessRemoved", 0.4);
}

void BunnyView::rednessRemoved() {
  fadeOut(eyecounter == 0 ? redRightEyeImage.get() : redLeftEyeImage.get());
  callLater("eyeDropperStraight", 1.4);
}

// Closes the loop for one eye: 0.5 + 0.5 + 0.4 + 1.4 + 0.4 = 3.2 s after the touch,
// eyeDropperComesInn decides whether another eye follows.
void BunnyView::eyeDropperStraight() {
  turnTo(eyeDropper, 0, 0.3f, Ease::linear, LoopType::none);
  callLater("eyeDropperComesInn", 0.4);
}

void BunnyView::eyeDropperGoesToStartPoint() {
  pointAt(eyeClose);
  toolGoesOut(eyeDropper, eyeDropperStartPoint, "injectionComesInn", 0.6);
}

// -------------------------------------------------------------- injection

void BunnyView::injectionComesInn() {
  show(eyeClose, true);
  toolComesIn(injection, injectionEndPoint, "makingInjectionListenerOn", 0.5);
}

void BunnyView::makingInjectionListenerOn() {
  showHint(injectionHand, injectionHandEndPoint);
  enableListener(injection, true);
}

// The hurt look set here is taken back in injectionGoesout. From here on syringe_ moves the
// injection.
void BunnyView::onCollisionWithInjection() {
  looksHurt();
  hideHint(injectionHand);
  answerTool(injection);
  syringe_.toHitPoint();
}

// Thin forwards, kept as methods of the view so that they can be registered by name; the work and
// its state belong to syringe_.
void BunnyView::injectionRotate() { syringe_.rotate(); }
void BunnyView::usedInjectionActive() { syringe_.showInPlace(); }
// A drag on the syringe in place pushes the plunger, once.
void BunnyView::OnDragSurringe() { syringe_.pushPlunger(); }

void BunnyView::usedInjectionTablePoint() { injectionGoesout(); }

// It is the used syringe that leaves, not the injection that came in, and it goes to the
// injection's start point.
void BunnyView::injectionGoesout() {
  looksCalm();
  toolGoesOut(injectionUsed, injectionStartPoint, "mirrorComesInn", 0.7);
}

// -------------------------------------------------------- mirror and germs

void BunnyView::mirrorComesInn() { toolComesIn(mirror, mirrorEndPoint, "mirrorListenerOn", 0.5); }

void BunnyView::mirrorListenerOn() {
  showHint(injectionHand, injectionHandEndPoint);
  enableListener(mirror, true);
}

// The mirror reaches its place after 0.5 s and rests there another 0.5 s before the popup opens.
void BunnyView::OnCollisionOfMirror() {
  looksHurt();
  hideHint(injectionHand);
  cue(&SoundManager::PlayCollisionSound);
  answerTool(mirror);
  slide(mirror, mirrorHitPoint, 0.5f, Ease::linear);
  callLater("openGermsPopUp", 1);
}

void BunnyView::openGermsPopUp() {
  // One routine is enough: a second would advance the same counter, and the insects would change
  // course twice as often.
  if (germs_.open(*this, germsPopup)) startRoutine(insectPositioning());
}

// A new step every 0.5 s while each move takes 1 s, so every insect turns
// halfway and never rests. Never ends by itself; once all insects are gone
// its steps move nothing.
rt::Routine BunnyView::insectPositioning() {
  co_await rt::wait(0.5);
  // Runs 1, 2, 3, 1 and so on from its start value 0, so counter - 1 is a valid row. The first
  // insect, for example, heads for places 0, 4 and 7 in turn.
  counter = counter > 2 ? 1 : counter + 1;
  const int* flags[kInsects] = {&insect1, &insect2, &insect3, &insect4, &insect5};
  for (int i = 0; i < kInsects; ++i) {
    // Skips insects already tapped away, whose objects are destroyed, and any that the list does
    // not contain.
    if (*flags[i] == 1 || i >= static_cast<int>(insects.size())) continue;
    const int place = kInsectPlaces[counter - 1][i];
    // The places go up to 8, so nine positions are needed for the full motion; with fewer, the
    // moves that lack a place are left out.
    if (place < static_cast<int>(insectPositions.size()))
      slide(insects[i], insectPositions[place], 1, Ease::linear);
  }
  // Each run makes one step and then starts the next, which begins with the 0.5 s wait.
  startRoutine(insectPositioning());
}

// Tags count from 1. A null result is how germKillingDown learns that a tag is out of range.
int* BunnyView::insectFlag(int tag) {
  switch (tag) {
    case 1: return &insect1;
    case 2: return &insect2;
    case 3: return &insect3;
    case 4: return &insect4;
    case 5: return &insect5;
    default: return nullptr;
  }
}

// The popup counts the insects and closes once, at the fifth: a tap that
// comes after that changes nothing.
void BunnyView::germKillingDown(int tag) {
  logLine("function call" + std::to_string(tag));
  int* flag = insectFlag(tag);
  // Beyond this line the tag is 1 to 5, so tag - 1 is never negative. A second tap on the same
  // insect also stops here and is not counted twice.
  if (!flag || *flag == 1) return;
  // itemDone does the counting in killingCounter. When a tap is not counted, insect and flag stay
  // untouched, so a later tap on it can still count.
  const ItemOutcome outcome = germs_.itemDone(*this, killingCounter);
  if (outcome == ItemOutcome::NotCounted) return;
  cue(&SoundManager::PlayInsectKillingSound);
  if (tag - 1 < static_cast<int>(insects.size()))
    if (rt::Object* insect = insects[tag - 1]) world().destroy(*insect);
  *flag = 1;
  if (outcome == ItemOutcome::Closes) {  // closeGermsPopUp 0.5 s later
    cue(&SoundManager::PlayInsectKillingSound);
    // Only the picture is switched off; the object is still passed to germs_.close in
    // closeGermsPopUp.
    enableImage(earGerm, false);
    show(mirror, false);
  }
}

void BunnyView::closeGermsPopUp() { germs_.close(*this, germsPopup, earGerm); }

void BunnyView::mirrorGoesOut() {
  looksCalm();
  toolGoesOut(mirror, mirrorStartPoint);
}

// ---------------------------------------------------------------- pimples

void BunnyView::BottleComesInn() {
  show(germsPopup, false);
  toolComesIn(swabBottle, swabBottleEndPoint, "brushListenerOn", 0.5);
}

void BunnyView::brushListenerOn() {
  enableListener(brush, true);
  for (rt::Image* p : {pimple1.get(), pimple2.get(), pimple3.get(), pimple4.get()})
    show(firstChild(objectOf(p)), true);
}

void BunnyView::setRashArrows(bool on) {
  for (rt::Object* arrow : {rashArrow1.get(), rashArrow2.get(), rashArrow3.get(), rashArrow4.get()})
    enableImage(arrow, on);
}

void BunnyView::SwabBrushBeginDrag() { setRashArrows(true); }
void BunnyView::SwabBrushEndDrag() { setRashArrows(false); }

void BunnyView::onCollisionWithSwabBrush() {
  looksHurt();
  const std::string& item = currentItem();
  // One step per contact, in single precision and unclamped: a fully
  // opaque pimple keeps a faint rest above 0 after five and goes on the sixth.
  const RubOutcome rubbed = pimples_.rub(*this, item);
  // Only the contact that finishes a pimple gets past this test. Letting AlreadyFaded through
  // would count one pimple twice and end the stage too early.
  if (rubbed == RubOutcome::NotASpot || rubbed == RubOutcome::AlreadyFaded ||
      rubbed == RubOutcome::Rubbed)
    return;
  rt::Object* pimple = objectOf(pimples_.picture(item));
  show(firstChild(pimple), false);
  starsAt(pimple);
  // The contact row leaves this collider on for repeated rubs, so it has to be switched off here
  // once the pimple is gone.
  enableCollider(pimple, false);
  ++pimpleCounter;
  if (pimpleCounter >= 4) brushPositioning();
}

void BunnyView::checkPimples() {
  if (pimpleCounter > 3) brushPositioning();
}

// The listener goes off before the slide, so that a drag cannot pull the brush away on its way
// back. The bottle follows 0.7 s later, when the 0.5 s slide is over.
void BunnyView::brushPositioning() {
  pointAt(bunny);
  enableListener(brush, false);
  slide(brush, brushStartPoint, 0.5f, Ease::linear);
  callLater("bottleGoesOut", 0.7);
}

void BunnyView::bottleGoesOut() {
  looksCalm();
  toolGoesOut(swabBottle, swabBottleStartPoint, "plateComesInn", 0.6);
}

// ------------------------------------------------------------------- food

void BunnyView::plateComesInn() {
  lastTreatmentDone();
  feeding_.plateComesInn();
}
void BunnyView::spoonListenerOn() { feeding_.spoonListenerOn(); }

// The spoon rows record either "Plate" or "mouth", so the item is handed on for feeding_ to tell
// the two touches apart.
void BunnyView::onCollisionSpoonWithMouth() {
  looksCalm();
  answerTool(spoon);
  feeding_.spoonTouched(currentItem());
}

// As with the syringe, these only forward; bites are counted in eatingCounter, whose address
// feeding_ was given.
void BunnyView::spoonEmpty() { feeding_.spoonEmpty(); }
void BunnyView::smoothStartPoint() { feeding_.smoothStartPoint(); }
void BunnyView::spoonAgainActive() { feeding_.spoonAgainActive(); }
void BunnyView::platesGoOutside() { feeding_.platesGoOutside(); }

// ---------------------------------------------------------------- wrap-up

void BunnyView::newBunnyComes() { revealHealedAnimal(); }

}  // namespace game
