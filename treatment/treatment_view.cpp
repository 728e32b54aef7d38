/*
 * Runs what treatment views share: the timed wrap-up after the last tool, the choice of the next
 * hint, the small signs of life in the patient, and the helpers that stages are built from. The
 * wrap-up is a chain in which each step schedules the next with callLater or waits for a button,
 * with delays and some step names taken from wrapUp_. Hints are worked out afresh from what is
 * switched on in the object tree, so no stage has to announce itself. Blinking, leaning and tap
 * answers run from everyFrame and depend on alive_, which beforeFirstFrame sets.
 */
#include "treatment/treatment_view.h"

#include "services/screenshot_share.h"

#include <cmath>
#include <string_view>

#include "platform/system/system.h"
#include "platform/tween/tween.h"

#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/navigation_manager.h"
#include "core/particle_manager.h"
#include "core/sound_manager.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "treatment/applicator_listener.h"
#include "treatment/applicator_tables.h"
#include "treatment/drag_events.h"

namespace game {

using rt::Ease;
using rt::LoopType;

namespace {
// The sky of the healed animal's background, a little lighter.
constexpr rt::Color kSoftCover{0.8f, 0.93f, 1.f, 1.f};
}  // namespace

// Steps are handed to callLater as text, here and through the names in wrapUp_, so renaming a
// method listed here means changing every string that schedules it as well.
RT_TYPE_BEGIN(TreatmentView)
  RT_METHOD(toolsCompleted)
  RT_METHOD(popupActive)
  RT_METHOD(treatmentTextAppear)
  RT_METHOD(treatMentStamp)
  RT_METHOD(treamentParticleAppear)
  RT_METHOD(nextButtonActive)
  RT_METHOD(onClickNextButton)
  RT_METHOD(popUpClose)
  RT_METHOD(blackScreenActive)
  RT_METHOD(cameraButtonActive)
  RT_METHOD(OnClickCameraButton)
  RT_METHOD(takePhoto)
  RT_METHOD(photoFrameComes)
  RT_METHOD(lastNextButtonActive)
  RT_METHOD(OnClickLastNext)
  RT_METHOD(lookIllAgain)
  RT_FIELD(lastpopup)
  RT_FIELD(treamentText)
  RT_FIELD(treatmentTextEndPoint)
  RT_FIELD(nextButton)
  RT_FIELD(popupImage)
  RT_FIELD(originalPopup)
  RT_FIELD(blackScreen)
  RT_FIELD(newBg)
  RT_FIELD(cameraButton)
  RT_FIELD(frame)
  RT_FIELD(levelEndParticles)
  RT_FIELD(lastNextButton)
RT_TYPE_END

// ------------------------------------------------------------- sequence

void TreatmentView::toolsCompleted() {
  if (alive_) {
    // Set before anything else, so that a lookIllAgain still waiting cannot put the hurt picture
    // back. The face then takes the sprite of the healed animal's "healedFace", and the calm eyes
    // go off because they would lie over that new picture.
    cured_ = true;
    if (rt::Object* healed = healedAnimal())
      if (rt::Object* f = healed->findDescendant("healedFace"))
        if (auto* img = f->find<rt::Image>(); img && faceImage_ && *faceImage_) {
          (*faceImage_)->setSprite(img->sprite);
          if (calmEyes_) show(*calmEyes_, false);
        }
  }
  pointAt(wrapUpFace());
  // A negative index stores nothing at this point; lastNextButtonActive stores wrapUp_.nextAnimal
  // later in either case.
  if (wrapUp_.storeInToolsCompleted >= 0) storeAnimal(wrapUp_.storeInToolsCompleted);
  callLater("popupActive", 2);
}

void TreatmentView::popupActive() {
  show(lastpopup, true);
  // The scaling is done on the popup's first child, so lastpopup itself keeps its size and has to
  // be on for the growth to be seen.
  scaleTo(popupBody(), 1, 0.5f, Ease::linear);
  cue(&SoundManager::PlayPopupCloseSound);
  callLater("treatmentTextAppear", 1.2);
}

void TreatmentView::treatmentTextAppear() {
  cue(&SoundManager::PlayGirlSound);
  scaleTo(treamentText, 1, 0.3f, Ease::linear);
  callLater("treatMentStamp", wrapUp_.textToStamp);
}

void TreatmentView::treatMentStamp() {
  cue(&SoundManager::playstampSound);
  cue(&SoundManager::SpeakTreatmentDone);
  slide(treamentText, treatmentTextEndPoint, 0.3f, wrapUp_.stampEase);
  callLater("nextButtonActive", 0.7);
  // This delay and the 0.7 s above both count from now and do not wait for each other, so
  // wrapUp_.stampToParticle decides whether the stars or the button come first.
  callLater("treamentParticleAppear", wrapUp_.stampToParticle);
}

void TreatmentView::treamentParticleAppear() { starsAt(treamentText); }

void TreatmentView::nextButtonActive() { show(nextButton, true); }

void TreatmentView::onClickNextButton() {
  cue(&SoundManager::PlayButtonClickSound);
  // Hidden before the closing starts, so a second tap cannot run popUpClose again and schedule the
  // following steps twice.
  show(nextButton, false);
  popUpClose();
}

void TreatmentView::popUpClose() {
  fadeOut(popupImage);
  scaleTo(originalPopup, 0, 0.5f, Ease::linear);
  // What follows the popup is a name in wrapUp_, so a view can put a step of its own here. Such a
  // step can rejoin the shared chain through bandageStepDone, which leads to blackScreenActive 1.5
  // s later.
  callLater(wrapUp_.afterPopupClose, wrapUp_.afterPopupCloseDelay);
}

void TreatmentView::bandageStepDone() { callLater("blackScreenActive", 1.5); }

void TreatmentView::blackScreenActive() {
  // The cover fades on the same timers either way; by default it is a soft
  // sky colour, so that no child sits before a dark screen while it fades.
  // The setting "wrapUp.cover" = "black" keeps it black.
  if (rt::Image* cover = blackScreen)
    if (world().system<rt::SystemServices>().config("wrapUp.cover", "soft") != "black")
      cover->color = {kSoftCover.r, kSoftCover.g, kSoftCover.b, cover->color.a};
  showObjectOf(blackScreen, true);
  // The new background comes on together with the cover, and the fade started next uncovers it.
  show(newBg, true);
  fadeOut(blackScreen);
  // revealHealedAnimal has no entry in the type table above, so the name in revealMethod should be
  // a registered method, such as a view's own reveal step that calls it.
  callLater(wrapUp_.revealMethod, wrapUp_.blackScreenToReveal);
}

void TreatmentView::revealHealedAnimal() {
  // The cover goes whatever its fade has reached.
  showObjectOf(blackScreen, false);
  show(healedAnimal(), true);
  // The animal is switched on first and then slides for 0.5 s; the camera button's delay counts
  // from the start of that slide, not from its end.
  slide(healedAnimal(), healedAnimalEndPoint(), 0.5f, Ease::linear);
  callLater("cameraButtonActive", wrapUp_.toRevealCamera);
}

void TreatmentView::cameraButtonActive() { show(cameraButton, true); }

void TreatmentView::OnClickCameraButton() {
  cue(&SoundManager::playcameraSound);
  show(cameraButton, false);
  photoFrameComes();
}

void TreatmentView::photoFrameComes() {
  show(frame, true);
  cue(&SoundManager::SpeakPhoto);
  scaleTo(frame, 1, 0.3f, Ease::easeInBounce);
  // The order rests on these times: the frame reaches full size at 0.3 s, the photo is taken at
  // 0.35 s, and the next button appears at 0.7 s. Changing one means checking the other two.
  callLater("takePhoto", 0.35);
  callLater("lastNextButtonActive", 0.7);
}

// The healed animal in its frame goes into the photo album, without the
// buttons.
void TreatmentView::takePhoto() {
  if (auto* album = ScreenShotShare::instance()) album->TakePhoto(lastNextButton, nullptr);
}

void TreatmentView::lastNextButtonActive() {
  cue(&SoundManager::playLevelCompletedSound);
  show(levelEndParticles, true);
  // Stored before the button is shown, so the choice is already written when a tap on it leaves
  // the scene.
  storeAnimal(wrapUp_.nextAnimal);
  show(lastNextButton, true);
}

void TreatmentView::OnClickLastNext() {
  cue(&SoundManager::PlayButtonClickSound);
  NavigationManager* nav = NavigationManager::instance();
  if (!nav) return;
  if (wrapUp_.navigateWithSetGameScene) nav->SetGameScene(GameScene::RECEPTIONView);
  else nav->ReplaceScene(GameScene::RECEPTIONView);
}

// Null when the popup is unset or has no children; scaleTo then does nothing and the chain still
// goes on.
rt::Object* TreatmentView::popupBody() const { return firstChild(lastpopup); }

// ------------------------------------------------------------------ hints

void TreatmentView::beforeFirstFrame() {
  // Read once for the whole visit, so a later change of the setting has no effect on this view.
  // useFace must have run before this point, or there is no face to look hurt and none to receive
  // eyelids.
  alive_ = alive(world());
  if (alive_) {
    looksHurt();  // ill from the start
    if (faceImage_) addEyelids(*faceImage_);
    if (rt::Object* healed = healedAnimal())
      if (rt::Object* f = healed->findDescendant("healedFace")) addEyelids(f->find<rt::Image>());
    nextBlink_ = world().clock().time() + kBlinkMin;
  }
  if (!HintGuide::enabled(world())) return;
  // Hints do not depend on alive_: the guide is attached whenever it is enabled, and it asks
  // nextHintStep through this callback.
  auto& guide = object().attach<HintGuide>();
  guide.findStep = [this] { return nextHintStep(); };
}

namespace {

// Tools whose work is rubbing over a spot rather than carrying.
bool rubs(const std::string& toolTag) {
  // Tags are compared whole and with case, so "Brush" matches but "brush" or "Brush2" does not. A
  // rubbing tool missing from this list would be hinted as a drag.
  for (const char* t : {"rashbrush", "Brush", "ToothBrush", "Sponge", "Towel", "X"})
    if (toolTag == t) return true;
  return false;
}

// "Thorn3" -> "Thorn": the targets of one kind.
std::string_view stem(std::string_view tag) {
  std::size_t n = tag.size();
  while (n > 0 && tag[n - 1] >= '0' && tag[n - 1] <= '9') --n;
  // The result points into the caller's characters, so the tag must outlive it. A tag made of
  // digits alone gives an empty stem.
  return tag.substr(0, n);
}

// Within the 1920 x 1080 play area, with a margin: a target waiting off
// screen (a tray that slides in) is no place to point at.
bool onScreen(const rt::Object& o) {
  // The origin is the middle of the play area: half of 1920 is 960 and half of 1080 is 540, so
  // these limits let a position lie 40 units past an edge. The object's size is not counted.
  const rt::Vec3 p = o.worldPosition();
  return p.x > -1000 && p.x < 1000 && p.y > -580 && p.y < 580;
}

// The live objects of a treatment view that have one of the parts the hint
// looks at, in depth-first drawing order, with those parts (an object's
// first component of each kind, as find finds it). Below a live
// object a child is live when it is active itself and not waiting to be
// destroyed.
void findHintParts(rt::Object& o, std::vector<TreatmentView::HintParts>& out) {
  // The object's own entry goes in before its children are visited, which gives the drawing order
  // the hint choice relies on. The object passed in is not tested for being live; the caller has
  // to do that.
  auto [b, d, l, c] = o.firstComponents<rt::Button, DragEvents, ApplicatorListener, rt::BoxCollider>();
  if (b || d || l || c) out.push_back({&o, b, d, l, c});
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    rt::Object& ch = *o.child(i);
    if (ch.isOn() && !ch.isDestroyPending()) findHintParts(ch, out);
  }
}

// The first live object bearing `tag` whose collider is on, on screen,
// other than the tool.
rt::Object* liveTarget(const std::vector<rt::Object*>& colliders, const std::string& tag,
                       const rt::Object* tool) {
  // Several objects may bear the same tag; the earliest in drawing order wins, so the hint stays
  // on one target until that one is switched off or leaves the screen.
  for (rt::Object* o : colliders)
    if (o != tool && o->tag() == tag && onScreen(*o)) return o;
  return nullptr;
}

}  // namespace

// Picks one step by rank: a button to tap, then a drag object to push, then the first tool with
// its listener on that has a target or a hint of its own. An empty step means there is nothing to
// point at.
HintStep TreatmentView::nextHintStep() const {
  // The walk's finds stand while the tree keeps its shape; what is switched
  // on is read each time.
  rt::Object& root = object();
  // The list holds plain pointers to objects and components, so it must be rebuilt whenever the
  // tree's stamp changes; using it after that could touch destroyed objects.
  if (!hintPartsValid_ || hintPartsStamp_ != world().treeStamp()) {
    hintParts_.clear();
    if (root.activeInTree() && !root.isDestroyPending()) findHintParts(root, hintParts_);
    hintPartsStamp_ = world().treeStamp();
    hintPartsValid_ = true;
  }
  hintTools_.clear();
  hintColliders_.clear();
  rt::Object* drag = nullptr;
  for (const HintParts& p : hintParts_) {
    // A usable button returns at once, while a drag object is only remembered until the loop ends.
    // A button therefore wins even when the drag object comes earlier in the tree.
    if (p.button && p.button->enabled() && p.button->interactable)
      return {nullptr, nullptr, p.object, HintMove::Tap, "tap:" + p.object->name()};
    // A syringe in place that has slid away (pushed, on its way out) asks
    // for nothing the child can see.
    if (!drag && p.drag && p.drag->enabled() && onScreen(*p.object)) drag = p.object;
    if (p.listener && p.listener->enabled()) hintTools_.push_back(p.object);
    if (p.collider && p.collider->enabled()) hintColliders_.push_back(p.object);
  }
  if (drag) return {nullptr, nullptr, drag, HintMove::Rub, "push:" + drag->name()};

  GameManager* gm = GameManager::instance();
  const unsigned bit = gm ? sceneBit(gm->currentScene) : kNoScene;
  if (bit == kNoScene) return {};
  std::vector<const std::string*> targetTags;
  for (rt::Object* tool : hintTools_) {
    const std::string& tag = tool->tag();
    targetTags.clear();
    // Rows count only for the current scene and this tool. Contact rows are gathered before stay
    // rows, and the order of the rows decides which live target is found first.
    for (const ContactRow& r : contactTable())
      if ((r.scenes & bit) && r.toolTag == tag) targetTags.push_back(&r.targetTag);
    for (const StayRow& r : stayTable())
      if ((r.scenes & bit) && r.toolTag == tag) targetTags.push_back(&r.targetTag);
    rt::Object* first = nullptr;
    rt::Object* last = nullptr;
    // With live targets tagged "Thorn1", "Thorn2" and "Tray", in that order, first becomes Thorn1,
    // Thorn2 is passed over because its stem is the same, and last becomes Tray. A further kind
    // after Tray would replace it as last.
    for (const std::string* t : targetTags)
      if (rt::Object* target = liveTarget(hintColliders_, *t, tool)) {
        if (!first) first = target;
        else if (stem(*t) != stem(first->tag())) last = target;
      }
    if (!first) {
      // A tool without a live target may still have a hint supplied by the view; otherwise the
      // search goes on with the next tool.
      HintStep own = hintWithoutTarget(*tool);
      if (own.valid()) return own;
      continue;
    }
    // The step's text uses the stem, so moving on from "Thorn1" to "Thorn2" keeps the same text
    // and counts as the same kind of step.
    HintStep step{tool, nullptr, first, rubs(tag) ? HintMove::Rub : HintMove::Drag,
                  tag + ">" + std::string(stem(first->tag()))};
    // A carrying tool with two kinds of target is shown going through the first to the last, as
    // from Thorn1 on to Tray. A rubbing tool stays at the first.
    if (last && step.move == HintMove::Drag) {
      step.via = first;
      step.to = last;
    }
    adjustHint(step);
    return step;
  }
  return {};
}

// --------------------------------------------------------- stage helpers

void TreatmentView::useFace(rt::Ref<rt::Image>* image, std::vector<rt::SpriteRef>* pictures,
                            rt::Ref<rt::Object>* calmEyes) {
  // Addresses are kept, not values, so a reference filled in later is still seen. The three
  // members must live as long as this view, and calmEyes may be null for a face without separate
  // eyes.
  faceImage_ = image;
  facePictures_ = pictures;
  calmEyes_ = calmEyes;
}

void TreatmentView::face(int expression) {
  if (!faceImage_ || !facePictures_) return;
  rt::Image* img = *faceImage_;
  // An expression without a picture leaves the present one in place, so a view may supply fewer
  // pictures.
  if (img && expression >= 0 && expression < static_cast<int>(facePictures_->size()))
    img->setSprite((*facePictures_)[expression]);
}

void TreatmentView::looksHurt() {
  if (alive_ && cured_) return;
  face(kFaceHurt);
  if (calmEyes_) show(*calmEyes_, false);
}

void TreatmentView::looksCalm() {
  face(kFaceCalm);
  if (calmEyes_) show(*calmEyes_, true);
  if (alive_ && !cured_) {
    // Each call restarts the relief by moving calmSince_. The calls already scheduled are not
    // cancelled; lookIllAgain sorts them out by this time.
    calmSince_ = world().clock().time();
    callLater("lookIllAgain", kReliefTime);
  }
}

void TreatmentView::lastTreatmentDone() {
  if (!alive_) return;
  // Runs while cured_ is still false, so it does schedule a lookIllAgain; that call then finds
  // cured_ set and leaves the calm face alone.
  looksCalm();
  cured_ = true;
}

void TreatmentView::greet(void (SoundManager::*sound)()) {
  if (alive_) cue(sound);
}

// Only the latest moment of relief ends: an earlier one's call comes too soon.
void TreatmentView::lookIllAgain() {
  // Calm at 10 s and again at 11 s makes two calls; the first finds one second less than
  // kReliefTime gone and does nothing, the second brings the hurt face back. The epsilon keeps
  // rounding from rejecting that last call, after which no other would come.
  if (!cured_ && world().clock().time() - calmSince_ >= kReliefTime - rt::Clock::kEpsilon) looksHurt();
}

bool TreatmentView::alive(rt::World& world) {
  // Without the setting patients are alive; any text other than exactly "true" turns this off.
  return world.system<rt::SystemServices>().config("patients.alive", "true") == "true";
}

const TreatmentView::PatientLook& TreatmentView::look() const {
  // The default look names no body and no closed eyes, so a view that does not override it gets no
  // tap answers, no held turns and no blinks. It is static because a reference to it is returned.
  static const PatientLook kNone;
  return kNone;
}

rt::Object* TreatmentView::patient() const {
  return look().body.empty() ? nullptr : object().findDescendant(look().body);
}

void TreatmentView::waitBehindPopup(bool waiting) {
  behindPopup_ = waiting;
  // Parts held by an earlier call must get their live angles back before the list is cleared, or
  // they would stay at the angle they were held at.
  turnsLive();
  heldTurns_.clear();
  rt::Object* body = waiting && alive_ ? patient() : nullptr;
  if (!body) return;
  auto hold = [&](auto& self, rt::Object& part) -> void {
    // Each part of the patient is recorded, the body included, with its present angle as both the
    // held and the live one. The list is not extended later, so parts added while the popup is
    // open are not held.
    heldTurns_.push_back({rt::Ref<rt::Object>(&part), part.localEuler(), part.localEuler()});
    for (std::size_t i = 0; i < part.childCount(); ++i) self(self, *part.child(i));
  };
  hold(hold, *body);
}

void TreatmentView::turnsLive() {
  for (const HeldTurn& t : heldTurns_)
    if (rt::Object* part = t.part.get(); part && part->localEuler() != t.live) part->setLocalEuler(t.live);
}

// The patient's idle turns go on in time behind a popup, and the game sees
// them as they are; what is drawn stands as it stood when the popup opened.
void TreatmentView::afterTweens() {
  for (HeldTurn& t : heldTurns_)
    if (rt::Object* part = t.part.get()) {
      // Works as a pair with turnsLive. A part held at 0 degrees that a tween turns to 5 has 5
      // saved as live and is drawn at 0; everyFrame then puts the 5 back, so the game goes on from
      // the true angle.
      t.live = part->localEuler();
      if (t.live != t.held) part->setLocalEuler(t.held);
    }
}

void TreatmentView::everyFrame() {
  // Comes first so that the steps below work on the true angles, not the ones held for drawing.
  turnsLive();
  if (!alive_) return;
  followTool();
  reactToTaps();
  blink();
}

std::string TreatmentView::eyelidsFor(const std::string& facePicture) const {
  // The first entry with exactly this picture name wins. An empty result means the picture has no
  // closed eyes, and blink leaves it alone.
  for (const auto& [face, lids] : look().closedEyes)
    if (facePicture == face) return lids;
  return {};
}

// The closed eyes lie over the face picture in a child of the same size,
// so they lean, squash and wiggle with it.
void TreatmentView::addEyelids(rt::Image* faceImage) {
  if (!faceImage) return;
  rt::Object& faceObj = faceImage->object();
  rt::Object& lidsObj = world().createObject("blinkEyes", &faceObj);
  lidsObj.setHasRect(true);
  lidsObj.setSize(faceObj.size());
  auto& lids = lidsObj.attach<rt::Image>();
  // The lids lie on top of the face, so they must not take the touch: a tap there should still
  // find the patient's own object.
  lids.touchable = false;
  lidsObj.setOn(false);
  eyelids_.push_back({faceImage, &lids});
}

void TreatmentView::blink() {
  const double now = world().clock().time();
  // Open lids come before any early return, so eyes closed just before a popup opens do not stay
  // shut behind it.
  if (blinkEnds_ >= 0 && now >= blinkEnds_ - rt::Clock::kEpsilon) {
    for (Eyelids& e : eyelids_)
      if (e.lids) e.lids->object().setOn(false);
    blinkEnds_ = -1;
  }
  if (now < nextBlink_ - rt::Clock::kEpsilon) return;
  // A simple number sequence gives uneven pauses. With a 32-bit seed, the shift leaves 24 bits,
  // and dividing by 2^24 gives a fraction from 0 up to but not including 1; a fraction of 0.5 puts
  // the next blink at kBlinkMin plus half of kBlinkSpread.
  blinkSeed_ = blinkSeed_ * 1664525u + 1013904223u;
  nextBlink_ = now + kBlinkMin + kBlinkSpread * ((blinkSeed_ >> 8) / double(1u << 24));
  // Eyes the calm picture already shows closed have nothing to blink.
  const bool eyesShut = calmEyes_ && *calmEyes_ && (*calmEyes_)->isOn();
  if (behindPopup_) return;  // this blink passes unseen
  for (Eyelids& e : eyelids_) {
    if (!e.face || !e.lids) continue;
    const std::string lids = eyelidsFor(e.face->sprite.name);
    // The lids are chosen by the picture shown at this moment, since the expression may have
    // changed since the last blink. Calm eyes hold back the blink of the treated face alone; the
    // healed animal's face still blinks.
    if (lids.empty() || (eyesShut && e.face == *faceImage_)) continue;
    e.lids->setSprite(rt::SpriteRef{lids});
    e.lids->object().setOn(true);
    blinkEnds_ = now + kBlinkTime;
  }
}

void TreatmentView::answerTool(rt::Object* at) {
  if (alive_) starsAt(at);
}

// The face leans a few pixels toward the finger while a tool is dragged,
// and goes back to its place when the tool is let go.
void TreatmentView::followTool() {
  rt::Object* faceObj = faceImage_ && *faceImage_ ? &(*faceImage_)->object() : nullptr;
  if (!faceObj) return;
  auto& input = world().system<rt::Input>();
  rt::Object* tool = behindPopup_ ? nullptr : input.dragged();
  // Dragging something without an ApplicatorListener counts as no tool. The rest place is put back
  // once, and clearing lookingFace_ lets the next drag record it anew.
  if (!tool || !tool->find<ApplicatorListener>()) {
    if (lookingFace_) lookingFace_->setLocalPosition(faceRest_);
    lookingFace_ = nullptr;
    return;
  }
  // The rest place is taken only when a lean begins; taken each frame, it would include the lean
  // already applied and the face would creep away.
  if (!lookingFace_) {
    lookingFace_ = faceObj;
    faceRest_ = faceObj->localPosition();
  }
  const rt::Vec2 p = input.pointerWorld();
  // The direction is measured from the parent, not from the face, so the lean does not change its
  // own direction. For a finger 30 right and 40 up, the length is 50 and the face moves by 0.6 and
  // 0.8 of kLookReach.
  const rt::Vec3 c = faceObj->parent() ? faceObj->parent()->worldPosition() : rt::Vec3{};
  float dx = p.x - c.x, dy = p.y - c.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Avoids dividing by a length near zero when the finger is right at the centre; the face then
  // stays at rest.
  if (len > 1) {
    dx = dx / len * kLookReach;
    dy = dy / len * kLookReach;
  } else {
    dx = dy = 0;
  }
  faceObj->setLocalPosition({faceRest_.x + dx, faceRest_.y + dy, faceRest_.z});
}

// A tap on the patient (a press and release without a drag) makes it
// wiggle and answer.
void TreatmentView::reactToTaps() {
  auto& input = world().system<rt::Input>();
  const bool held = input.pointerHeld();
  if (held && !pressSeen_) {
    pressSeen_ = true;
    pressDragged_ = false;
    pressAt_ = input.pointerWorld();
  }
  if (held) {
    // One frame of dragging marks the whole press, so letting go of a tool over the patient is not
    // taken for a tap.
    if (input.dragged()) pressDragged_ = true;
    return;
  }
  if (!pressSeen_) return;
  pressSeen_ = false;
  if (pressDragged_) return;
  rt::Object* body = patient();
  // The test uses the place where the press began, not where the finger was lifted.
  rt::Object* hit = input.hitTest(pressAt_);
  if (!body || !hit || !(hit == body || hit->isDescendantOf(body))) return;
  // A tool or button that belongs to the patient's tree has its own use, so pressing it must not
  // make the patient wiggle.
  if (hit->find<ApplicatorListener>() || hit->find<rt::Button>()) return;
  rt::TweenArgs args;
  args.time = 0.5f;
  rt::tween::punch(*body, {kWiggle, 0, 0}, args);
  const std::string& scene = gameManager() ? gameManager()->currentScene : std::string();
  cue(look().sound ? look().sound : &SoundManager::PlayPopupOpenGoesSound);
}

void TreatmentView::toolComesIn(rt::Object* tool, rt::Object* restPoint, const std::string& listenerOn,
                                double after, ToolSlide how) {
  if (how.toolSound) cue(&SoundManager::PlayToolComesSound);
  show(tool, true);
  slide(tool, restPoint, how.time, how.ease);
  // The delay counts from the start of the slide. If it is shorter than how.time, the listener
  // comes on while the tool is still moving; an empty name schedules nothing.
  if (!listenerOn.empty()) callLater(listenerOn, after);
}

void TreatmentView::toolGoesOut(rt::Object* tool, rt::Object* outPoint, const std::string& next,
                                double after) {
  slide(tool, outPoint, 0.5f, Ease::easeInBack);
  if (!next.empty()) callLater(next, after);
}

void TreatmentView::showHint(rt::Object* hand, rt::Object* endPoint) {
  if (!hand) return;
  show(hand, true);
  // The looping slide has no end of its own, so the stage has to call hideHint to take the hand
  // away.
  slide(hand, endPoint, 1, Ease::linear, LoopType::loop);
}

void TreatmentView::hideHint(rt::Object* hand) { show(hand, false); }

const std::string& TreatmentView::currentItem() {
  static const std::string none;
  GameManager* gm = gameManager();
  return gm ? gm->currentItem : none;
}

// ------------------------------------------------------- building blocks

void TreatmentView::show(rt::Object* obj, bool active) {
  // Like the other helpers below, this accepts null and does nothing, so a stage need not check
  // objects that a view leaves unset.
  if (obj) obj->setOn(active);
}

void TreatmentView::showObjectOf(rt::Component* c, bool active) {
  if (c) c->object().setOn(active);
}

rt::Object* TreatmentView::firstChild(rt::Object* obj) {
  return obj && obj->childCount() > 0 ? obj->child(0) : nullptr;
}

void TreatmentView::enableListener(rt::Object* tool, bool enabled) {
  if (!tool) return;
  // Switches the tool's effect without hiding it. nextHintStep passes over tools whose listener is
  // off, so this also decides which tool is hinted.
  if (auto* l = tool->find<ApplicatorListener>()) l->setEnabled(enabled);
}

void TreatmentView::putToolAtRest(rt::Object* tool) {
  if (!tool) return;
  auto* l = tool->find<ApplicatorListener>();
  if (!l || !l->rectTransform) return;  // never rested: nothing to return to
  // The saved position is local but the saved rotation is in world space, so the two need
  // different setters; they must not be made alike.
  tool->setLocalPosition(l->startPosition);
  tool->setWorldEuler(l->startRotation);
}

void TreatmentView::enableCollider(rt::Object* obj, bool enabled) {
  if (!obj) return;
  if (auto* c = obj->find<rt::BoxCollider>()) c->setEnabled(enabled);
}

void TreatmentView::enableImage(rt::Object* obj, bool enabled) {
  if (!obj) return;
  if (auto* img = obj->find<rt::Image>()) img->setEnabled(enabled);
}

void TreatmentView::slide(rt::Object* obj, rt::Object* point, float time, Ease ease, LoopType loop) {
  if (obj && point) MoveAction(obj, point, time, ease, loop);
}

void TreatmentView::scaleTo(rt::Object* obj, float value, float time, Ease ease) {
  if (obj) ScaleAction(obj, value, time, ease, LoopType::none);
}

void TreatmentView::turnTo(rt::Object* obj, float degrees, float time, Ease ease, LoopType loop) {
  if (obj) RotateAction(obj, degrees, time, ease, loop);
}

void TreatmentView::shake(rt::Object* obj) {
  if (obj) ShakeAction(obj);
}

void TreatmentView::fadeOut(rt::Image* img) {
  // Fades and fills are routines that must be started, unlike the move, scale and turn actions
  // above, which are called directly.
  if (img) startRoutine(FadeOutAction(img));
}

void TreatmentView::fillIn(rt::Image* img) {
  if (img) startRoutine(FillInAction(img));
}

void TreatmentView::fillOut(rt::Image* img) {
  if (img) startRoutine(FillOutAction(img));
}

void TreatmentView::cue(void (SoundManager::*play)()) {
  // Without a sound manager the cue is skipped, and the step that asked for it carries on.
  if (SoundManager* sm = SoundManager::instance()) (sm->*play)();
}

void TreatmentView::loopRubbing(bool on) {
  if (SoundManager* sm = SoundManager::instance()) sm->PlayRubbingLoop(on);
}

void TreatmentView::pointAt(rt::Object* obj) {
  if (!obj) return;
  if (ParticleManger* pm = ParticleManger::instance()) pm->showPointingParticle(obj);
}

void TreatmentView::starsAt(rt::Object* obj) {
  if (!obj) return;
  if (ParticleManger* pm = ParticleManger::instance()) pm->showStarParticle(obj);
}

void TreatmentView::storeAnimal(int index) {
  // The index goes into the preferences rather than a member, so it outlasts this view when the
  // scene changes.
  world().system<rt::Preferences>().setInt(kAnimalSelectedKey, index);
}

GameManager* TreatmentView::gameManager() { return GameManager::instance(); }

void TreatmentView::logLine(const std::string& text) { world().log().info(text); }

}  // namespace game
