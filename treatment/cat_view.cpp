/*
 * Runs the cat's treatment as one long chain in which a step moves something and then names its
 * follow-up through callLater or toolComesIn. Where the child has to act, the chain stops after
 * enabling a listener or collider, and a wired contact handler picks it up again. Handlers with
 * several possible targets read currentItem to learn what was touched. The counters and heldThorn_
 * decide when a stage is over, and rashes_ tracks the fading. The last step hands over to the base
 * class through toolsCompleted, and catWrapUp names the two steps the cat adds to the wrap-up.
 */
#include "treatment/cat_view.h"

#include <string>

#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/sound_manager.h"
#include "platform/system/system.h"
#include "platform/tween/tween.h"

namespace game {

using rt::Ease;
using rt::LoopType;

// Delayed calls and wired events reach a method by the name listed here, so a step used as a
// string, such as "catPositioning", needs its entry and the spellings must agree. leafGoesInn has
// none because it is started directly, with an argument.
RT_TYPE_BEGIN(CatView)
  RT_INHERIT(TreatmentView)
  // Intro.
  RT_METHOD(SetViewContents)
  RT_METHOD(animalFaceMovement)
  RT_METHOD(bottomTablePositioning)
  RT_METHOD(catPositioning)
  RT_METHOD(sideTablePositioning)
  // Rat trap.
  RT_METHOD(ratTrapComesInn)
  RT_METHOD(makingRatListenerOn)
  RT_METHOD(OnCollisionWithRatTrap)
  RT_METHOD(trapShaking)
  RT_METHOD(stopTrapShaking)
  RT_METHOD(ratTrapGoesout)
  // Leaves.
  RT_METHOD(trashComesInn)
  RT_METHOD(makingTrashListenerOn)
  RT_METHOD(OnCollisionWithTrash)
  RT_METHOD(trashGoesout)
  // Thorns.
  RT_METHOD(tweekerComesInn)
  RT_METHOD(tweekerListenerOn)
  RT_METHOD(tweekerBeginDrag)
  RT_METHOD(tweekerCollision)
  RT_METHOD(tweekerEndDrag)
  RT_METHOD(woodWoundsColliderOn)
  RT_METHOD(CheckingTrayCollision)
  RT_METHOD(tweekerGoesout)
  // Rashes.
  RT_METHOD(rashRemoverComesInn)
  RT_METHOD(rashBrushListenerOn)
  RT_METHOD(rashBrushBeginDrag)
  RT_METHOD(rashBrushEndDrag)
  RT_METHOD(onCollisionWithRashBrush)
  RT_METHOD(checkRashes)
  RT_METHOD(rashBrushPositioning)
  RT_METHOD(rashRemoverGoesout)
  // Rash cream.
  RT_METHOD(rashCreamComesInn)
  RT_METHOD(rashCreamListenerOn)
  RT_METHOD(OnCollisionWithRashCream)
  RT_METHOD(rashCreamMovement1)
  RT_METHOD(rashCreamMovement2)
  RT_METHOD(rashCreamMovement3)
  RT_METHOD(rashCreamGoesToTable)
  RT_METHOD(rashCreamGoesout)
  // Tail bandage.
  RT_METHOD(bandageComesInn)
  RT_METHOD(bandageListenerOn)
  RT_METHOD(onCollisionWithBandage)
  // Meat.
  RT_METHOD(meatPlateComesInn)
  RT_METHOD(meatPlateListenerOn)
  RT_METHOD(OnCollisionWithMeat)
  RT_METHOD(meatStartEating)
  RT_METHOD(meatEating1)
  RT_METHOD(meatEating2)
  RT_METHOD(meatEating3)
  RT_METHOD(meatPlateGoesout)
  // Wrap-up.
  RT_METHOD(taleBandgeGoesOut)
  RT_METHOD(newCatComes)

  RT_FIELD(leafCount)
  RT_FIELD(TrayCounter)
  RT_FIELD(rashCounter)
  RT_FIELD(tubeCounter)
  RT_FIELD(bottomTable)
  RT_FIELD(bottomTableEndPoint)
  RT_FIELD(cat)
  RT_FIELD(catEndPoint)
  RT_FIELD(sideTable)
  RT_FIELD(sideTableEndPoint)
  RT_FIELD(Face)
  RT_FIELD(tale)
  RT_FIELD(catFace)
  RT_FIELD(faceExpressions)
  RT_FIELD(catEyeClose)
  RT_FIELD(ratTrap)
  RT_FIELD(ratTrapStartPoint)
  RT_FIELD(ratTrapEndPoint)
  RT_FIELD(ratTrapPointingPoint)
  RT_FIELD(rat)
  RT_FIELD(trapArrow)
  RT_FIELD(trapedRat)
  RT_FIELD(trash)
  RT_FIELD(trashStartPoint)
  RT_FIELD(trashEndPoint)
  RT_FIELD(leaf1)
  RT_FIELD(leaf2)
  RT_FIELD(leaf3)
  RT_FIELD(leaf4)
  RT_FIELD(leaf5)
  RT_FIELD(leaf6)
  RT_FIELD(leaf7)
  RT_FIELD(leaf8)
  RT_FIELD(leafUpperEndPoint)
  RT_FIELD(leafLowerPoint)
  RT_FIELD(leafHand)
  RT_FIELD(leafHandEndPoint)
  RT_FIELD(TweekerTool)
  RT_FIELD(TweekerSprite)
  RT_FIELD(tweekerStartPoint)
  RT_FIELD(tweekerEndPoint)
  RT_FIELD(tweekerHand)
  RT_FIELD(WoodWounds)
  RT_FIELD(Tray)
  RT_FIELD(TrayStartPosition)
  RT_FIELD(TrayEndPosition)
  RT_FIELD(TrayWoods)
  RT_FIELD(thornRash1)
  RT_FIELD(thornRash2)
  RT_FIELD(thornRash3)
  RT_FIELD(thornRash4)
  RT_FIELD(thornRash5)
  RT_FIELD(rashRemover)
  RT_FIELD(rashRemoverStartPoint)
  RT_FIELD(rashRemoverEndPoint)
  RT_FIELD(rashBrush)
  RT_FIELD(rashBrushEndPoint)
  RT_FIELD(rash1)
  RT_FIELD(rash2)
  RT_FIELD(rash3)
  RT_FIELD(rash4)
  RT_FIELD(rashArrow1)
  RT_FIELD(rashArrow2)
  RT_FIELD(rashArrow3)
  RT_FIELD(rashArrow4)
  RT_FIELD(rashCream)
  RT_FIELD(rashCreamStartPoint)
  RT_FIELD(rashCreamEndPoint)
  RT_FIELD(rashCream1StartPoint)
  RT_FIELD(rashCream2StartPoint)
  RT_FIELD(rashCream3StartPoint)
  RT_FIELD(rashCream1EndPoint)
  RT_FIELD(rashCream2EndPoint)
  RT_FIELD(rashCream3EndPoint)
  RT_FIELD(rashgerm1)
  RT_FIELD(rashgerm2)
  RT_FIELD(rashgerm3)
  RT_FIELD(rashgermcream1)
  RT_FIELD(rashgermcream2)
  RT_FIELD(rashgermcream3)
  RT_FIELD(bandage)
  RT_FIELD(bandageEndPoint)
  RT_FIELD(bandageHand)
  RT_FIELD(bandageHandEndPoint)
  RT_FIELD(meatPlate)
  RT_FIELD(plateStartPoint)
  RT_FIELD(plateEndPoint)
  RT_FIELD(meat)
  RT_FIELD(meatEatingPoint)
  RT_FIELD(meatEatingPoint1)
  RT_FIELD(meatEatingPoint2)
  RT_FIELD(meatEatingPoint3)
  RT_FIELD(taleBandage)
  RT_FIELD(taleBandageOutPoint)
  RT_FIELD(swelled)
  RT_FIELD(newCat)
  RT_FIELD(newCatEndPoint)
RT_TYPE_END

const TreatmentView::PatientLook& CatView::look() const {
  static const PatientLook kLook{"cat", &SoundManager::PlayCatSound,
                                 {{"cat-face", "cat-eyes-closed"}, {"smiling-cat-with-heart-eyes", "cat-eyes-closed-happy"}}};
  return kLook;
}

namespace {

WrapUpSettings catWrapUp() {
  WrapUpSettings s;
  s.toolsCompletedDelay = 0.6;
  s.storeInToolsCompleted = 1;  // the dog comes next even if the cat view is left early
  s.textToStamp = 0.3;
  s.stampEase = Ease::linear;
  s.stampToParticle = 0.3;
  s.afterPopupClose = "taleBandgeGoesOut";
  s.afterPopupCloseDelay = 1.2;
  s.blackScreenToReveal = 1.5;
  s.revealMethod = "newCatComes";
  s.nextAnimal = 1;
  return s;
}

// "Thorn1".."Thorn5" -> 0..4, anything else -> -1.
int thornIndex(std::string_view item) {
  // The size test comes first, so item[5] is read only when it exists. "Thorn3" gives '3' - '1' =
  // 2, while "Thorn6", "Thorn12" and "tray" give -1.
  if (item.size() == 6 && item.substr(0, 5) == "Thorn" && item[5] >= '1' && item[5] <= '5')
    return item[5] - '1';
  return -1;
}

constexpr int kThorns = 5;
constexpr float kRashStep = 0.2f;  // alpha per brush contact
constexpr int kTweezersOpen = 0;
constexpr int kTweezersHolding = 1;

}  // namespace

// The base gets the addresses of the face fields and not their values, because at construction
// they still hold their defaults and the wiring comes later.
CatView::CatView()
    : TreatmentView(catWrapUp(), MotionSettings{0.05f, FillOutStyle::Repeating}), rashes_(kRashStep) {
  useFace(&catFace, &faceExpressions, &catEyeClose);
}

// The spots are added here because rash1 to rash4 must already be wired. onCollisionWithRashBrush
// looks them up by these names, so they must match what currentItem reports.
void CatView::prepare() {
  rashes_.addSpot("Rash1", {rash1});
  rashes_.addSpot("Rash2", {rash2});
  rashes_.addSpot("Rash3", {rash3});
  rashes_.addSpot("Rash4", {rash4});
  callLater("SetViewContents", 0.1);
}

rt::Object* CatView::wrapUpFace() const { return objectOf(catFace); }

// The tray comes up only while a thorn is held: the hint carries the thorn to
// where the tray will be.
void CatView::adjustHint(HintStep& step) const {
  // A step from the tweezers to a thorn becomes tweezers, thorn, tray. via has to take the old
  // target before to is overwritten, and a step that already has a via is left alone, so adjusting
  // it twice changes nothing more.
  if (step.from == TweekerTool.get() && step.via == nullptr && TrayEndPosition) {
    step.via = step.to;
    step.to = TrayEndPosition;
  }
}

void CatView::setToolSprite(rt::Object* tool, const std::vector<rt::SpriteRef>& sprites, int index) {
  if (!tool || index < 0 || index >= static_cast<int>(sprites.size())) return;
  if (auto* img = tool->find<rt::Image>()) img->setSprite(sprites[index]);
}

// ------------------------------------------------------------------ intro

void CatView::SetViewContents() {
  // Two things start below: the idle swaying, which runs beside the chain, and the chain itself.
  // With delays of 0.1, 0.7, 0.5 and 0.7 the rat trap is called in about 2 seconds after prepare.
  if (GameManager* gm = gameManager()) gm->currentScene = GameUtils::CAT_VIEW_SCENE;
  animalFaceMovement();
  bottomTablePositioning();
}

void CatView::animalFaceMovement() {
  turnTo(Face, -3, 2, Ease::linear, LoopType::pingPong);
  turnTo(tale, 4, 2, Ease::linear, LoopType::pingPong);
}

void CatView::bottomTablePositioning() {
  cue(&SoundManager::PlayToolComesSound);
  slide(bottomTable, bottomTableEndPoint, 0.5f, Ease::easeInBounce);
  callLater("catPositioning", 0.7);
}

void CatView::catPositioning() {
  slide(cat, catEndPoint, 0.4f, Ease::linear);
  callLater("sideTablePositioning", 0.5);
}

void CatView::sideTablePositioning() {
  cue(&SoundManager::PlayCatSound);
  slide(sideTable, sideTableEndPoint, 0.5f, Ease::easeInBounce);
  callLater("ratTrapComesInn", 0.7);
}

// --------------------------------------------------------------- rat trap

void CatView::ratTrapComesInn() { toolComesIn(ratTrap, ratTrapEndPoint, "makingRatListenerOn", 0.5); }

void CatView::makingRatListenerOn() {
  show(trapArrow, true);
  enableListener(ratTrap, true);
}

void CatView::OnCollisionWithRatTrap() {
  looksHurt();
  show(trapArrow, false);
  slide(ratTrap, ratTrapPointingPoint, 0.5f, Ease::linear);
  callLater("trapShaking", 0.5);
}

void CatView::trapShaking() {
  // The trap snapping shut; "patients.catchCue" false keeps the scanner beep.
  if (alive(world()) &&
      world().system<rt::SystemServices>().config("patients.catchCue", "true") == "true")
    cue(&SoundManager::PlayCollisionSound);
  else
    cue(&SoundManager::PlayScannerSound);
  cue(&SoundManager::PlayCatCryingSound);
  show(rat, false);
  if (ratTrap)
    if (auto* img = ratTrap->find<rt::Image>()) img->setSprite(trapedRat);
  shake(ratTrap);
  callLater("stopTrapShaking", 3);
}

void CatView::stopTrapShaking() {
  // pause is given the whole object and not one tween, so it comes before the slide back, which
  // must keep running.
  if (ratTrap) rt::tween::pause(*ratTrap);  // holds the shake
  slide(ratTrap, ratTrapEndPoint, 0.5f, Ease::linear);
  callLater("ratTrapGoesout", 0.5);
}

void CatView::ratTrapGoesout() {
  looksCalm();
  toolGoesOut(ratTrap, ratTrapStartPoint, "trashComesInn", 0.5);
}

// ----------------------------------------------------------------- leaves

void CatView::trashComesInn() { toolComesIn(trash, trashEndPoint, "makingTrashListenerOn", 0.5); }

void CatView::makingTrashListenerOn() {
  // The leaves could be dragged all along; from now on the bin counts.
  enableCollider(trash, true);
  showHint(leafHand, leafHandEndPoint);
}

// "Leaf8" gives leaves[7]; "Leaf9", "Leaf10" and the names of other objects give nullptr. The
// array has to stay in number order, because the digit is the index.
rt::Object* CatView::leafNamed(std::string_view name) const {
  rt::Object* const leaves[] = {leaf1, leaf2, leaf3, leaf4, leaf5, leaf6, leaf7, leaf8};
  if (name.size() == 5 && name.substr(0, 4) == "Leaf" && name[4] >= '1' && name[4] <= '8')
    return leaves[name[4] - '1'];
  return nullptr;
}

void CatView::OnCollisionWithTrash() {
  hideHint(leafHand);
  rt::Object* leaf = leafNamed(currentItem());
  if (!leaf) return;
  slide(leaf, leafUpperEndPoint, 0.3f, Ease::linear);
  // A routine is used instead of callLater because the follow-up has to know its leaf. Each
  // contact with a leaf starts its own, so several leaves can be on their way together.
  startRoutine(leafGoesInn(leaf->id()));
}

// Takes the id and not a pointer: the leaf may be gone when the wait ends, so it is looked up
// again. The 0.3 seconds match the slide to leafUpperEndPoint, so the leaf drops from there.
rt::Routine CatView::leafGoesInn(rt::ObjectId leafId) {
  co_await rt::wait(0.3);
  rt::Object* leaf = world().findObjectById(leafId);
  if (!leaf || !trash) co_return;
  // Into the bin, behind its front.
  leaf->setParent(trash);
  leaf->sendToBack();
  cue(&SoundManager::PlayTrashSound);
  slide(leaf, leafLowerPoint, 0.5f, Ease::linear);
  // Counted only now, so a leaf lost during the wait does not count. The eighth makes leafCount 8,
  // and the 0.5 seconds let its last slide end before the bin, now its parent, moves off.
  ++leafCount;
  logLine("value is" + std::to_string(leafCount));
  if (leafCount > 7) callLater("trashGoesout", 0.5);
}

void CatView::trashGoesout() { toolGoesOut(trash, trashStartPoint, "tweekerComesInn", 0.5); }

// ----------------------------------------------------------------- thorns

void CatView::tweekerComesInn() {
  toolComesIn(TweekerTool, tweekerEndPoint, "tweekerListenerOn", 0.6, {.ease = Ease::easeInBounce});
}

void CatView::tweekerListenerOn() { enableListener(TweekerTool, true); }

void CatView::tweekerBeginDrag() { setToolSprite(TweekerTool, TweekerSprite, kTweezersOpen); }

// Reacts the same way to a thorn and to the tray, but only a thorn goes further. Touching "Thorn3"
// gives index 2: WoodWounds[2] is hidden, heldThorn_ becomes 2 and the colliders of entries 0, 1,
// 3 and 4 go off. This relies on WoodWounds being wired in the order of the tags.
void CatView::tweekerCollision() {
  hideHint(tweekerHand);
  looksHurt();
  setToolSprite(TweekerTool, TweekerSprite, kTweezersHolding);
  slide(Tray, TrayEndPosition, 1, Ease::linear);

  const std::string item = currentItem();
  const int thorn = thornIndex(item);
  if (thorn < 0) return;  // the tray
  // Two thorns touched in the same physics step both report; the second
  // must not take a thorn out of the paw while the first is held.
  if (heldThorn_ >= 0) return;
  cue(&SoundManager::PlayCatCryingSound);
  if (GameManager* gm = gameManager()) gm->woundTag = item;
  if (thorn < static_cast<int>(WoodWounds.size())) show(WoodWounds[thorn], false);
  heldThorn_ = thorn;
  // One thorn per drag: the others cannot be taken until the finger lifts.
  for (int i = 0; i < static_cast<int>(WoodWounds.size()); ++i)
    if (i != thorn) enableCollider(WoodWounds[i], false);
}

// The order matters: CheckingTrayCollision reads heldThorn_ to decide what happens to the thorn,
// so it is cleared last. Cleared earlier, no thorn would count or go back into the paw.
void CatView::tweekerEndDrag() {
  looksCalm();
  slide(Tray, TrayStartPosition, 1, Ease::linear);
  setToolSprite(TweekerTool, TweekerSprite, kTweezersOpen);
  if (TweekerTool)
    if (auto* img = TweekerTool->find<rt::Image>()) img->sizeToPicture();
  woodWoundsColliderOn();
  CheckingTrayCollision();
  heldThorn_ = -1;
}

void CatView::woodWoundsColliderOn() {
  for (rt::Object* w : WoodWounds) enableCollider(w, true);
}

void CatView::CheckingTrayCollision() {
  const std::string& item = currentItem();
  // currentItem keeps the last contact, so "tray" alone would also count a
  // later drag that touched nothing; only a thorn held in this drag drops.
  if (item == "tray" && heldThorn_ >= 0 && TrayCounter < kThorns) {
    cue(&SoundManager::PlayCollisionSound);
    // The tray fills by drop count and not by thorn number: if Thorn4 is dropped first,
    // TrayWoods[0] appears. With fewer than five pieces wired the drop still counts.
    if (TrayCounter < static_cast<int>(TrayWoods.size())) show(TrayWoods[TrayCounter], true);
    ++TrayCounter;
    logLine("traycounter is " + std::to_string(TrayCounter));
  } else if (heldThorn_ >= 0 && heldThorn_ < static_cast<int>(WoodWounds.size())) {
    show(WoodWounds[heldThorn_], true);  // dropped away from the tray: back into the paw
  }
  // The fifth drop raises TrayCounter from 4 to 5 and ends the stage in the same call. The
  // listener goes off first, so that no new drag starts while the tweezers leave.
  if (TrayCounter == kThorns) {
    enableListener(TweekerTool, false);
    for (rt::Image* mark : {thornRash1, thornRash2, thornRash3, thornRash4, thornRash5}) fadeOut(mark);
    pointAt(objectOf(catFace));
    // This runs inside the drag end, before the listener puts the tweezers
    // back; a slide started from the drop point would sweep them across the
    // tray and the cat, so they leave from their resting place.
    putToolAtRest(TweekerTool);
    toolGoesOut(TweekerTool, tweekerStartPoint, "rashRemoverComesInn", 1);
  }
}

void CatView::tweekerGoesout() { toolGoesOut(TweekerTool, tweekerStartPoint); }

// ----------------------------------------------------------------- rashes

void CatView::rashRemoverComesInn() {
  toolComesIn(rashRemover, rashRemoverEndPoint, "rashBrushListenerOn", 0.5, {.toolSound = false});
}

void CatView::rashBrushListenerOn() {
  for (rt::Object* arrow : {rashArrow1, rashArrow2, rashArrow3, rashArrow4}) show(arrow, true);
  enableListener(rashBrush, true);
}

void CatView::rashBrushBeginDrag() {
  for (rt::Object* arrow : {rashArrow1, rashArrow2, rashArrow3, rashArrow4}) enableImage(arrow, true);
}

void CatView::rashBrushEndDrag() {
  for (rt::Object* arrow : {rashArrow1, rashArrow2, rashArrow3, rashArrow4}) enableImage(arrow, false);
}

// A contact ends in one of three ways: nothing for an unknown name or a rash already gone, the
// rubbing loop while some of the rash is left, or the closing steps once it is finished. Leaving
// early on a faded rash keeps rashCounter from counting it twice.
void CatView::onCollisionWithRashBrush() {
  const std::string item = currentItem();
  // One step per contact; single precision and no clamping, so a full rash
  // takes six contacts (five leave a faint rest above 0).
  const RubOutcome rubbed = rashes_.rub(*this, item);
  if (rubbed == RubOutcome::NotASpot || rubbed == RubOutcome::AlreadyFaded) return;
  loopRubbing(true);
  if (rubbed == RubOutcome::Rubbed) return;

  // The rash is finished from here on. Its collider goes off so that the brush no longer meets it,
  // and the fourth rash takes rashCounter to 4, past the limit of 3.
  loopRubbing(false);
  rt::Object* rash = objectOf(rashes_.picture(item));
  show(firstChild(rash), false);
  if (item == "Rash2") show(rashArrow2, false);
  enableCollider(rash, false);
  starsAt(rash);
  ++rashCounter;
  logLine("valie is" + std::to_string(rashCounter));
  if (rashCounter > 3) rashBrushPositioning();
}

void CatView::checkRashes() {
  if (rashCounter > 3) rashBrushPositioning();
}

void CatView::rashBrushPositioning() {
  enableListener(rashBrush, false);
  slide(rashBrush, rashBrushEndPoint, 0.5f, Ease::linear);
  callLater("rashRemoverGoesout", 0.7);
}

void CatView::rashRemoverGoesout() {
  toolGoesOut(rashRemover, rashRemoverStartPoint, "rashCreamComesInn", 0.6);
}

// ------------------------------------------------------------- rash cream

void CatView::rashCreamComesInn() {
  toolComesIn(rashCream, rashCreamEndPoint, "rashCreamListenerOn", 1, {.time = 1});
}

// spot runs from 1 to 3 and is used as spot - 1; a value outside that range would read past the
// arrays. Arming one spot at a time makes the child cream them in order.
void CatView::armCreamSpot(int spot) {
  rt::Object* const targets[] = {rashCream1StartPoint, rashCream2StartPoint, rashCream3StartPoint};
  rt::Image* const creams[] = {rashgermcream1, rashgermcream2, rashgermcream3};
  enableCollider(targets[spot - 1], true);
  show(firstChild(objectOf(creams[spot - 1])), true);  // the marker
}

void CatView::rashCreamListenerOn() {
  armCreamSpot(1);
  enableListener(rashCream, true);
}

// Turns the touched name into a spot number and leaves on any other. For "rashgerm2" the tube
// slides to targets[1] and rashCreamMovement2 is called as the slide ends. The call carries a name
// and no argument, so each spot has its own method.
void CatView::OnCollisionWithRashCream() {
  const std::string& item = currentItem();
  int spot = 0;
  if (item == "rashgerm1") spot = 1;
  else if (item == "rashgerm2") spot = 2;
  else if (item == "rashgerm3") spot = 3;
  else return;
  rt::Object* const targets[] = {rashCream1StartPoint, rashCream2StartPoint, rashCream3StartPoint};
  rt::Image* const creams[] = {rashgermcream1, rashgermcream2, rashgermcream3};
  static const char* const next[] = {"rashCreamMovement1", "rashCreamMovement2", "rashCreamMovement3"};
  show(firstChild(objectOf(creams[spot - 1])), false);
  slide(rashCream, targets[spot - 1], 0.5f, Ease::linear);
  callLater(next[spot - 1], 0.5);
}

// The tube slides across the spot while its cream fills in. next must not be shorter than time, or
// rashCreamGoesToTable would start a slide on the tube before this one ends; the callers pass 1
// with 1.1 twice, then 1.3 with 1.3.
void CatView::creamMovement(int spot, float time, double next) {
  rt::Object* const ends[] = {rashCream1EndPoint, rashCream2EndPoint, rashCream3EndPoint};
  rt::Image* const creams[] = {rashgermcream1, rashgermcream2, rashgermcream3};
  slide(rashCream, ends[spot - 1], time, Ease::linear);
  fillIn(creams[spot - 1]);
  // Every spot answers as it is creamed (the last one also sparkles when
  // the tube leaves).
  if (alive(world()) && spot < 3) {
    cue(&SoundManager::PlayShampooSound);
    starsAt(objectOf(creams[spot - 1]));
  }
  callLater("rashCreamGoesToTable", next);
}

void CatView::rashCreamMovement1() { creamMovement(1, 1, 1.1); }
void CatView::rashCreamMovement2() { creamMovement(2, 1, 1.1); }
void CatView::rashCreamMovement3() { creamMovement(3, 1.3f, 1.3); }

void CatView::rashCreamGoesToTable() {
  enableListener(rashCream, true);
  slide(rashCream, rashCreamEndPoint, 0.5f, Ease::linear);
  // before is the count without this spot. First spot: before is 0, so spot 2 is armed. Second:
  // tubeCounter is 2, so spot 3 is. Third: tubeCounter is 3, and the listener enabled at the top
  // goes off again because nothing is left to cream.
  const int before = tubeCounter++;
  if (before == 0) armCreamSpot(2);
  if (tubeCounter == 2) armCreamSpot(3);
  if (tubeCounter >= 3) {
    enableListener(rashCream, false);
    logLine("there");
    for (rt::Image* img : {rashgerm1, rashgerm2, rashgerm3, rashgermcream1, rashgermcream2, rashgermcream3})
      fadeOut(img);
    callLater("rashCreamGoesout", 1.5);
  }
}

void CatView::rashCreamGoesout() {
  for (rt::Image* germ : {rashgerm1, rashgerm2, rashgerm3}) starsAt(objectOf(germ));
  toolGoesOut(rashCream, rashCreamStartPoint, "bandageComesInn", 0.6);
}

// ---------------------------------------------------------- tail bandage

// The listener shows the bandage on the tail; the swelling under it stays
// until the wrap-up takes the bandage off (taleBandgeGoesOut).
void CatView::bandageComesInn() { toolComesIn(objectOf(bandage), bandageEndPoint, "bandageListenerOn", 0.5); }

void CatView::bandageListenerOn() {
  showHint(bandageHand, bandageHandEndPoint);
  enableListener(objectOf(bandage), true);
}

void CatView::onCollisionWithBandage() {
  hideHint(bandageHand);
  callLater("meatPlateComesInn", 0.5);
}

// ------------------------------------------------------------------- meat

void CatView::meatPlateComesInn() {
  lastTreatmentDone();
  toolComesIn(meatPlate, plateEndPoint, "meatPlateListenerOn", 0.5); }

void CatView::meatPlateListenerOn() { enableListener(meat, true); }

// The listener goes off at the first contact, as a second one would start another eating chain
// beside this one. Four delays of 0.7 follow, so the plate leaves after about 2.8 seconds.
void CatView::OnCollisionWithMeat() {
  cue(&SoundManager::PlayBiteSound);
  enableListener(meat, false);
  slide(meat, meatEatingPoint, 0.5f, Ease::linear);
  callLater("meatEating1", 0.7);
}

void CatView::meatStartEating() {
  if (meat) fillOut(meat->find<rt::Image>());
}

void CatView::meatEating1() {
  meatStartEating();
  cue(&SoundManager::PlayBiteSound);
  slide(meat, meatEatingPoint1, 0.5f, Ease::easeInBack);
  callLater("meatEating2", 0.7);
}

void CatView::meatEating2() {
  meatStartEating();
  cue(&SoundManager::PlayBiteSound);
  slide(meat, meatEatingPoint2, 0.5f, Ease::easeInBack);
  callLater("meatEating3", 0.7);
}

void CatView::meatEating3() {
  meatStartEating();
  slide(meat, meatEatingPoint3, 0.5f, Ease::easeInBack);
  callLater("meatPlateGoesout", 0.7);
}

void CatView::meatPlateGoesout() {
  // toolsCompleted is reached by name through the inherited type table. Its delay of 0.6 comes
  // from catWrapUp.
  toolGoesOut(meatPlate, plateStartPoint, "toolsCompleted", wrapUp_.toolsCompletedDelay);
}

// ---------------------------------------------------------------- wrap-up

void CatView::taleBandgeGoesOut() {
  // Named in catWrapUp as the step after the popup closes. The swelling is hidden before the
  // bandage starts to slide, so it is not seen as the tail is uncovered.
  show(swelled, false);
  cue(&SoundManager::PlayToolComesSound);
  slide(taleBandage, taleBandageOutPoint, 0.5f, Ease::linear);
  bandageStepDone();
}

void CatView::newCatComes() { revealHealedAnimal(); }

}  // namespace game
