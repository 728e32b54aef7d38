#include "treatment/tiger_view.h"

#include <string>

#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/sound_manager.h"
#include "platform/scene/template.h"
#include "platform/tween/tween.h"
#include "treatment/applicator_listener.h"

namespace game {

using rt::Ease;
using rt::LoopType;

RT_TYPE_BEGIN(TigerView)
  RT_INHERIT(TreatmentView)
  RT_METHOD(SetViewContents)
  RT_METHOD(sideTablePositioning)
  RT_METHOD(instantiateBathroomBubbles)
  RT_METHOD(instantiateAgain)
  RT_METHOD(mirrorComesInn)
  RT_METHOD(mirrorListenerOn)
  RT_METHOD(OnCollisionOfMirror)
  RT_METHOD(teethPopupOpen)
  RT_METHOD(dirtPickeComesInn)
  RT_METHOD(dirtPickerListenerOn)
  RT_METHOD(OnCollisuonDirtPicker)
  RT_METHOD(dirtPickerGoesOut)
  RT_METHOD(toothBrushComesInn)
  RT_METHOD(toothBrushListenerOn)
  RT_METHOD(onCollisionWithToothBrush)
  RT_METHOD(checkDirtCounter)
  RT_METHOD(toothBrushGoesOut)
  RT_METHOD(bubblesOff)
  RT_METHOD(popupClose)
  RT_METHOD(mirrorGoesOut)
  RT_METHOD(lotionBottleComesInn)
  RT_METHOD(lotionBottleListenerOn)
  RT_METHOD(OnCollisionWithLotionBottle)
  RT_METHOD(bottleRotate)
  RT_METHOD(shampooActive)
  RT_METHOD(bottleAgainRotate)
  RT_METHOD(bottleGoesEndPoint)
  RT_METHOD(lotionBottleGoesOut)
  RT_METHOD(spongeComesInn)
  RT_METHOD(spongeListenerOn)
  RT_METHOD(onCollisionWithSponge)
  RT_METHOD(spongeGoesOut)
  RT_METHOD(showerComesInn)
  RT_METHOD(showerListenerOn)
  RT_METHOD(OnCollisionWithShower)
  RT_METHOD(showerGoesOut)
  RT_METHOD(tubGoesOutside)
  RT_METHOD(towelComesInn)
  RT_METHOD(towelListenerOn)
  RT_METHOD(towelBeginDrag)
  RT_METHOD(towelEndDrag)
  RT_METHOD(OnCollisionWithTowel)
  RT_METHOD(towelGoesOut)
  RT_METHOD(bubblesActive)
  RT_METHOD(bubblesInActive)
  RT_METHOD(newTigerComes)

  RT_FIELD(teethCounter)
  RT_FIELD(dirtCounter)
  RT_FIELD(soapBubbleCounter)
  RT_FIELD(sideTable)
  RT_FIELD(sideTableEndPoint)
  RT_FIELD(tigerFace)
  RT_FIELD(expressions)
  RT_FIELD(faceImages)
  RT_FIELD(mirror)
  RT_FIELD(mirrorEndPoint)
  RT_FIELD(mirrorMouthPoint)
  RT_FIELD(mirrorStartPoint)
  RT_FIELD(mirrorHand)
  RT_FIELD(mirrorHandEndPoint)
  RT_FIELD(teethPopup)
  RT_FIELD(teethUpperDirt)
  RT_FIELD(teethLowerDirt)
  RT_FIELD(dirtPicker)
  RT_FIELD(DirtPicketEndPoint)
  RT_FIELD(DirtPickerStartPoint)
  RT_FIELD(toothBrush)
  RT_FIELD(toothBrushEndPoint)
  RT_FIELD(toothBrushStartPoint)
  RT_FIELD(bubbleParent)
  RT_FIELD(lotionBottle)
  RT_FIELD(lotionBottleEndPoint)
  RT_FIELD(lotionBottleAbovePoint)
  RT_FIELD(lotionBottleStartPoint)
  RT_FIELD(lotion)
  RT_FIELD(lotionHand)
  RT_FIELD(lotionHandEndPoint)
  RT_FIELD(sponge)
  RT_FIELD(spongeEndPoint)
  RT_FIELD(spongeStartPoint)
  RT_FIELD(soapBubble)
  RT_FIELD(bubblesSize)
  RT_FIELD(soapBubbleParent)
  RT_FIELD(dirt)
  RT_FIELD(shower)
  RT_FIELD(showerEndPoint)
  RT_FIELD(showerStartPoint)
  RT_FIELD(waterVapors)
  RT_FIELD(tub)
  RT_FIELD(tubEndPoint)
  RT_FIELD(tubBubbles)
  RT_FIELD(towel)
  RT_FIELD(towelEndPoint)
  RT_FIELD(towelStartPoint)
  RT_FIELD(washroomBubble)
  RT_FIELD(washroomBubbleParent)
  RT_FIELD(washroomBubbleEndPoint1)
  RT_FIELD(washroomBubbleEndPoint2)
  RT_FIELD(washroomBubbleEndPoint3)
  RT_FIELD(washroomBubbleSize)
  RT_FIELD(timer)
  RT_FIELD(dirtPickerHand)
  RT_FIELD(dirtPickerHandEndPoint)
  RT_FIELD(toothBrushHand)
  RT_FIELD(toothBrushHandEndPoint)
  RT_FIELD(spongeHand)
  RT_FIELD(spongeHandEndPoint)
  RT_FIELD(showerHand)
  RT_FIELD(showerHandEndPoint)
  RT_FIELD(towelHand)
  RT_FIELD(towelHandEndPoint)
  RT_FIELD(newTiger)
  RT_FIELD(newTigerEndPoint)
RT_TYPE_END

const TreatmentView::PatientLook& TigerView::look() const {
  static const PatientLook kLook{"tiger", &SoundManager::PlayTigerSound,
                                 {{"tiger-face-calm", "tiger-eyes-closed"}, {"tiger-face-hurt", "tiger-eyes-closed"}, {"tiger-face-happy", "tiger-eyes-closed"}}};
  return kLook;
}

namespace {

WrapUpSettings tigerWrapUp() {
  WrapUpSettings s;
  s.toolsCompletedDelay = 0.5;
  s.textToStamp = 0.3;
  s.stampEase = Ease::easeInBounce;
  s.stampToParticle = 0.4;
  s.afterPopupClose = "blackScreenActive";  // the tiger wears no bandage to take off
  s.afterPopupCloseDelay = 1.5;
  s.blackScreenToReveal = 2;
  s.revealMethod = "newTigerComes";
  s.nextAnimal = 4;  // the panda
  return s;
}

constexpr int kDirtPieces = 4;        // picked pieces that end the picker's stage
constexpr int kTeethLayers = 2;       // brushed layers that end the brush's stage
constexpr int kSoapBubbles = 250;     // scrubs that end the sponge's stage
constexpr int kBubblesLeft = 10;      // the shower's stage ends at this many or fewer
constexpr float kTeethStep = 0.015f;  // alpha per brushing move
constexpr float kScrubStep = 0.007f;  // alpha per scrub, of the body dirt and the lotion
constexpr float kSteamStep = 0.1f;    // alpha per towel touch
constexpr double kBathroomBatchEvery = 5;
constexpr float kBathroomBubbleY = -690;

// Opened by the mirror at the mouth (no warning, no cue); the second teeth
// layer brushed away takes the foam off, then the popup closes.
WarningPopupSettings teethPopupSettings() {
  WarningPopupSettings s;
  s.warningCue = false;
  s.openCue = false;
  s.afterOpen = "dirtPickeComesInn";
  s.afterOpenDelay = 0.5;
  s.itemsToClose = kTeethLayers;
  s.closeMethod = "bubblesOff";  // which schedules popupClose
  s.closeDelay = 2;
  s.closeCue = true;
  s.exit = PopupExit::Deactivate;
  s.afterClose = "mirrorGoesOut";
  s.afterCloseDelay = 0.5;
  return s;
}

// The tool's listener is switched on: its stage is still running.
bool isListenerOn(rt::Object* tool) {
  if (!tool) return false;
  auto* l = tool->find<ApplicatorListener>();
  return l && l->enabled();
}

}  // namespace

TigerView::TigerView()
    : TreatmentView(tigerWrapUp()), teeth_(kTeethStep), scrub_(kScrubStep, kSoapBubbles),
      steam_(kSteamStep), teethPopup_(teethPopupSettings()) {
  useFace(&expressions, &faceImages);
}

void TigerView::prepare() { callLater("SetViewContents", 0.1); }

// A random pick from a two-entry list: entry 0 or 1 with equal chance.
float TigerView::pick(const std::vector<float>& list) {
  if (list.empty()) return 1;
  const int i = world().random().range(0, 2);
  return list[static_cast<std::size_t>(i) < list.size() ? i : 0];
}

// A soap bubble at the last contact, expressed in the view's own space and
// shifted by (dx, dy), put under `parent` with those numbers as its local
// position and scaled in from its template's size.
rt::Object* TigerView::copyBubble(rt::Object* parent, float dx, float dy) {
  if (soapBubble.empty() || !parent) return nullptr;
  GameManager* gm = gameManager();
  if (!gm) return nullptr;
  const rt::Vec2 p = object().worldMatrix().inverse().apply(gm->contact);
  const rt::Vec3 at{p.x + dx, p.y + dy, 0};
  rt::Object& copy = world().instantiate(soapBubble.name, nullptr);
  copy.setLocalPosition(at);
  copy.setLocalEuler({0, 0, 0});
  ScaleAction(&copy, pick(bubblesSize), 0.1f, Ease::linear, LoopType::none);
  copy.setParent(parent, false);
  copy.setLocalPosition(at);
  return &copy;
}

// The towel as it lies on the table (own picture) or as it is held (its
// first child, unfolded).
void TigerView::towelLook(rt::Object* t, bool held) {
  enableImage(t, !held);
  show(firstChild(t), held);
}

// ---------------------------------------------------------------- set-up

void TigerView::SetViewContents() {
  if (GameManager* gm = gameManager()) gm->currentScene = GameUtils::Tiger_VIEW_SCENE;
  sideTablePositioning();
  instantiateBathroomBubbles();
}

void TigerView::sideTablePositioning() {
  cue(&SoundManager::PlayToolComesSound);
  greet(&SoundManager::PlayTigerSound);
  slide(sideTable, sideTableEndPoint, 0.5f, Ease::easeInBounce);
  callLater("mirrorComesInn", 0.7);
}

void TigerView::makeWashroomBubble(float x, rt::Object* endPoint) {
  if (washroomBubble.empty()) return;
  rt::Object& copy = world().instantiate(washroomBubble.name, nullptr);
  const rt::Vec3 at{x, kBathroomBubbleY, 0};
  copy.setLocalPosition(at);
  copy.setLocalEuler({0, 0, 0});
  ScaleAction(&copy, pick(washroomBubbleSize), 0.2f, Ease::linear, LoopType::none);
  if (washroomBubbleParent) {
    copy.setParent(washroomBubbleParent, false);
    copy.setLocalPosition(at);
  }
  slide(&copy, endPoint, pick(timer), Ease::linear);
}

void TigerView::instantiateBathroomBubbles() {
  makeWashroomBubble(-434, washroomBubbleEndPoint1);
  makeWashroomBubble(15, washroomBubbleEndPoint2);
  makeWashroomBubble(430, washroomBubbleEndPoint3);
  callLater("instantiateAgain", kBathroomBatchEvery);
}

void TigerView::instantiateAgain() { instantiateBathroomBubbles(); }

// ---------------------------------------------------------------- mirror

void TigerView::mirrorComesInn() { toolComesIn(mirror, mirrorEndPoint, "mirrorListenerOn", 0.5); }

void TigerView::mirrorListenerOn() {
  showHint(mirrorHand, mirrorHandEndPoint);
  enableListener(mirror, true);
}

void TigerView::OnCollisionOfMirror() {
  hideHint(mirrorHand);
  cue(&SoundManager::PlayCollisionSound);
  answerTool(mirrorMouthPoint);
  slide(mirror, mirrorMouthPoint, 0.5f, Ease::linear);
  callLater("teethPopupOpen", 1);
}

void TigerView::teethPopupOpen() { teethPopup_.open(*this, teethPopup); }

// ----------------------------------------------------------- dirt picker

void TigerView::dirtPickeComesInn() {
  toolComesIn(dirtPicker, DirtPicketEndPoint, "dirtPickerListenerOn", 0.5);
}

void TigerView::dirtPickerListenerOn() {
  showHint(dirtPickerHand, dirtPickerHandEndPoint);
  enableListener(dirtPicker, true);
}

void TigerView::OnCollisuonDirtPicker() {
  hideHint(dirtPickerHand);
  ++teethCounter;
  cue(&SoundManager::PlayCollisionSound);
  answerTool(dirtPicker);
  // The picker stays switched on for pieces only while its stage lasts: a
  // piece it brushes on its way back to the table after the fourth must not
  // send the brush in a second time.
  if (teethCounter < kDirtPieces || !isListenerOn(dirtPicker)) return;
  enableListener(dirtPicker, false);
  slide(dirtPicker, DirtPicketEndPoint, 0.5f, Ease::linear);
  callLater("dirtPickerGoesOut", 0.5);
}

void TigerView::dirtPickerGoesOut() {
  toolGoesOut(dirtPicker, DirtPickerStartPoint, "toothBrushComesInn", 0.7);
}

// ------------------------------------------------------------ tooth brush

void TigerView::toothBrushComesInn() {
  toolComesIn(toothBrush, toothBrushEndPoint, "toothBrushListenerOn", 0.5);
}

void TigerView::toothBrushListenerOn() {
  if (!teeth_.hasSpots()) {
    teeth_.addSpot("TeethUpperDirt", {teethUpperDirt});
    teeth_.addSpot("TeethLowerDirt", {teethLowerDirt});
  }
  showHint(toothBrushHand, toothBrushHandEndPoint);
  enableListener(toothBrush, true);
}

void TigerView::onCollisionWithToothBrush() {
  const std::string layerName = currentItem();
  const RubOutcome rubbed = teeth_.rub(*this, layerName);
  // A layer already brushed away (a move that came before the brush's
  // contact with it ended) neither foams nor counts again.
  if (rubbed == RubOutcome::NotASpot || rubbed == RubOutcome::AlreadyFaded) return;
  hideHint(toothBrushHand);
  if (SoundManager* sm = SoundManager::instance()) sm->PlayBrushingLoop(true);
  copyBubble(bubbleParent, 100, 0);
  if (rubbed == RubOutcome::Rubbed) return;

  rt::Image* layer = layerName == "TeethUpperDirt" ? teethUpperDirt.get() : teethLowerDirt.get();
  enableCollider(objectOf(layer), false);
  answerTool(objectOf(layer));
  ++dirtCounter;
  logLine("value of dirt counter is" + std::to_string(dirtCounter));
  checkDirtCounter();
}

// The second layer ends the brushing and schedules bubblesOff, which
// closes the popup.
void TigerView::checkDirtCounter() {
  if (teethPopup_.checkItems(*this, dirtCounter) != ItemOutcome::Closes) return;
  if (SoundManager* sm = SoundManager::instance()) sm->PlayBrushingLoop(false);
  enableListener(toothBrush, false);
  enableCollider(toothBrush, false);
  slide(toothBrush, toothBrushEndPoint, 0.5f, Ease::linear);
  callLater("toothBrushGoesOut", 0.6);
}

void TigerView::toothBrushGoesOut() { toolGoesOut(toothBrush, toothBrushStartPoint); }

void TigerView::bubblesOff() {
  show(bubbleParent, false);
  pointAt(bubbleParent);
  callLater("popupClose", 2);
}

void TigerView::popupClose() {
  if (!teethPopup_.close(*this, teethPopup)) return;
  slide(mirror, mirrorEndPoint, 0.4f, Ease::linear);
  looksCalm();
}

void TigerView::mirrorGoesOut() {
  pointAt(tigerFace);
  toolGoesOut(mirror, mirrorStartPoint, "lotionBottleComesInn", 1);
}

// ----------------------------------------------------------------- lotion

void TigerView::lotionBottleComesInn() {
  toolComesIn(lotionBottle, lotionBottleEndPoint, "lotionBottleListenerOn", 0.7);
}

void TigerView::lotionBottleListenerOn() {
  showHint(lotionHand, lotionHandEndPoint);
  enableListener(lotionBottle, true);
}

void TigerView::OnCollisionWithLotionBottle() {
  hideHint(lotionHand);
  answerTool(lotionBottle);
  slide(lotionBottle, lotionBottleAbovePoint, 0.5f, Ease::linear);
  callLater("bottleRotate", 0.5);
}

void TigerView::bottleRotate() {
  turnTo(lotionBottle, 45, 0.5f, Ease::linear, LoopType::none);
  callLater("shampooActive", 0.5);
}

void TigerView::shampooActive() {
  cue(&SoundManager::PlayShampooSound);
  scaleTo(lotion, 0.8f, 1, Ease::linear);
  callLater("bottleAgainRotate", 1);
}

void TigerView::bottleAgainRotate() {
  turnTo(lotionBottle, 0, 0.3f, Ease::linear, LoopType::none);
  callLater("bottleGoesEndPoint", 0.4);
}

void TigerView::bottleGoesEndPoint() {
  slide(lotionBottle, lotionBottleEndPoint, 0.4f, Ease::linear);
  callLater("lotionBottleGoesOut", 0.5);
}

void TigerView::lotionBottleGoesOut() {
  toolGoesOut(lotionBottle, lotionBottleStartPoint, "spongeComesInn", 0.5);
}

// ----------------------------------------------------------------- sponge

void TigerView::spongeComesInn() { toolComesIn(sponge, spongeEndPoint, "spongeListenerOn", 0.5); }

void TigerView::spongeListenerOn() {
  if (!scrub_.hasSpots())
    scrub_.addSpot("TigerBody", {dirt, lotion ? lotion->find<rt::Image>() : nullptr});
  showHint(spongeHand, spongeHandEndPoint);
  enableListener(sponge, true);
}

void TigerView::onCollisionWithSponge() {
  // Once the sponge has made its last bubble its listener is off and no
  // move reaches here; the check keeps a stray call from counting on.
  if (soapBubbleCounter >= kSoapBubbles) return;
  hideHint(spongeHand);
  if (SoundManager* sm = SoundManager::instance()) sm->PlaySoapLoop(true);
  scrub_.rub(*this, 0);
  copyBubble(soapBubbleParent, 100, 10);
  ++soapBubbleCounter;
  if (soapBubbleCounter < kSoapBubbles) return;
  if (SoundManager* sm = SoundManager::instance()) sm->PlaySoapLoop(false);
  answerTool(sponge);
  looksCalm();
  enableListener(sponge, false);
  slide(sponge, spongeEndPoint, 0.5f, Ease::linear);
  callLater("spongeGoesOut", 0.6);
}

void TigerView::spongeGoesOut() {
  toolGoesOut(sponge, spongeStartPoint, "showerComesInn", 0.5);
}

// ----------------------------------------------------------------- shower

void TigerView::showerComesInn() { toolComesIn(shower, showerEndPoint, "showerListenerOn", 0.5); }

void TigerView::showerListenerOn() {
  showHint(showerHand, showerHandEndPoint);
  enableListener(shower, true);
}

void TigerView::OnCollisionWithShower() {
  hideHint(showerHand);
  --soapBubbleCounter;
  showObjectOf(waterVapors, true);
  if (soapBubbleCounter > kBubblesLeft) return;
  // Several bubbles can be washed in one physics step; only the first that
  // reaches the mark ends the stage.
  if (!isListenerOn(shower)) return;
  if (SoundManager* sm = SoundManager::instance()) sm->PlayShowerLoop(false);
  show(soapBubbleParent, false);
  show(firstChild(shower), false);
  enableListener(shower, false);
  slide(shower, showerEndPoint, 0.5f, Ease::linear);
  callLater("showerGoesOut", 0.6);
}

void TigerView::showerGoesOut() {
  pointAt(tigerFace);
  looksCalm();
  toolGoesOut(shower, showerStartPoint, "tubGoesOutside", 0.5);
}

void TigerView::tubGoesOutside() {
  slide(tub, tubEndPoint, 0.5f, Ease::linear);
  slide(tubBubbles, tubEndPoint, 0.5f, Ease::linear);
  callLater("towelComesInn", 0.5);
}

// ------------------------------------------------------------------ towel

void TigerView::towelComesInn() {
  toolComesIn(towel, towelEndPoint, "towelListenerOn", 0.5, {.toolSound = false});
}

void TigerView::towelListenerOn() {
  if (!steam_.hasSpots()) steam_.addSpot("WaterVapors", {waterVapors});
  showHint(towelHand, towelHandEndPoint);
  enableListener(towel, true);
}

void TigerView::towelBeginDrag() { towelLook(towel, true); }

void TigerView::towelEndDrag() { towelLook(towel, false); }

void TigerView::OnCollisionWithTowel() {
  const RubOutcome rubbed = steam_.rub(*this, 0);
  if (rubbed == RubOutcome::NotASpot || rubbed == RubOutcome::AlreadyFaded) return;
  hideHint(towelHand);
  loopRubbing(true);
  if (rubbed == RubOutcome::Rubbed) return;
  loopRubbing(false);
  answerTool(towel);
  looksCalm();
  lastTreatmentDone();
  showObjectOf(waterVapors, false);
  enableListener(towel, false);
  // The finger is still down and the listener now off: no drag end will
  // restore the towel's look, so it is put back here.
  towelLook(towel, false);
  slide(towel, towelEndPoint, 0.5f, Ease::linear);
  callLater("towelGoesOut", 0.6);
}

void TigerView::towelGoesOut() {
  toolGoesOut(towel, towelStartPoint, "toolsCompleted", wrapUp_.toolsCompletedDelay);
}

// ------------------------------------------------------- tub foam blink

void TigerView::bubblesActive() {
  if (tubBubbles)
    if (auto* img = tubBubbles->find<rt::Image>()) img->setEnabled(true);
  callLater("bubblesInActive", 1.5);
}

void TigerView::bubblesInActive() {
  if (tubBubbles)
    if (auto* img = tubBubbles->find<rt::Image>()) img->setEnabled(false);
  callLater("bubblesActive", 1.5);
}

// ---------------------------------------------------------------- wrap-up

void TigerView::newTigerComes() { revealHealedAnimal(); }

}  // namespace game
