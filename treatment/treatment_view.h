// The closing scene every patient view plays after its last tool: pointer
// at the face, the treatment popup with its stamp and stars (the stamp is
// also said aloud, as is the photo when its frame comes), the next
// button, the popup closing (with the animal's bandage step), a black
// screen that fades to the healed animal, the camera button and photo
// frame, the level-end particles and the last next button that stores the
// next patient and returns to the reception.
//
// Written once here; each patient view derives from TreatmentView, passes
// its own numbers in WrapUpSettings, answers the few hooks below, and adds
// RT_INHERIT(TreatmentView) to its type table so that every step is
// reachable by name (delayed calls and button events). The view's own
// reveal method (`newCatComes` ...) calls revealHealedAnimal(), and its
// bandage step (`taleBandgeGoesOut` ...) ends with bandageStepDone().
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/hint_guide.h"
#include "core/motion.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace rt {
class BoxCollider;
}

namespace game {

class SoundManager;
class GameManager;
class DragEvents;
class ApplicatorListener;

struct WrapUpSettings {
  double toRevealCamera = 0.7;       // reveal -> cameraButtonActive (the same for all)
  double toolsCompletedDelay = 0.5;  // last tool stage -> toolsCompleted (the view schedules it)
  int storeInToolsCompleted = -1;    // patient index also stored in toolsCompleted; -1: none
  double textToStamp = 0.3;          // treatmentTextAppear -> treatMentStamp
  rt::Ease stampEase = rt::Ease::easeInBounce;
  double stampToParticle = 0.3;      // treatMentStamp -> treamentParticleAppear
  std::string afterPopupClose = "blackScreenActive";  // or the bandage step
  double afterPopupCloseDelay = 1.5;
  double blackScreenToReveal = 2;
  std::string revealMethod;          // "newCatComes" ...
  int nextAnimal = 0;                // stored in lastNextButtonActive
  bool navigateWithSetGameScene = false;  // panda; the others use ReplaceScene
};

// How a tool slides in (TreatmentView::toolComesIn): the time, the easing
// and whether the tool sound plays.
struct ToolSlide {
  float time = 0.5f;
  rt::Ease ease = rt::Ease::linear;
  bool toolSound = true;
};

class TreatmentView : public MotionView {
  RT_COMPONENT(TreatmentView)
 public:
  TreatmentView(WrapUpSettings wrapUp, MotionSettings motion = {})
      : MotionView(motion), wrapUp_(std::move(wrapUp)) {}

  // Objects of the wrap-up, set in the template.
  rt::Ref<rt::Object> lastpopup;       // inactive until the wrap-up; first child scales in
  rt::Ref<rt::Object> treamentText;    // the stamp text
  rt::Ref<rt::Object> treatmentTextEndPoint;
  rt::Ref<rt::Object> nextButton;
  rt::Ref<rt::Image> popupImage;       // backdrop, faded when the popup closes
  rt::Ref<rt::Object> originalPopup;   // panel scaled to 0 when the popup closes
  rt::Ref<rt::Image> blackScreen;
  rt::Ref<rt::Object> newBg;
  rt::Ref<rt::Object> cameraButton;
  rt::Ref<rt::Object> frame;
  rt::Ref<rt::Object> levelEndParticles;
  rt::Ref<rt::Object> lastNextButton;

  // The sequence, in order; each step names the next by a delayed call.
  void toolsCompleted();
  void popupActive();
  void treatmentTextAppear();
  void treatMentStamp();
  void treamentParticleAppear();
  void nextButtonActive();
  void onClickNextButton();
  void popUpClose();
  void blackScreenActive();
  void cameraButtonActive();
  void OnClickCameraButton();
  void photoFrameComes();
  void takePhoto();
  void lastNextButtonActive();
  void OnClickLastNext();

  const WrapUpSettings& wrapUpSettings() const { return wrapUp_; }

  void beforeFirstFrame() override;
  // With "patients.alive" on: the face turns a little toward a tool being
  // dragged, and a tap on the patient makes it squash and answer.
  void everyFrame() override;
  // While a popup is open over the patient (WarningPopup says so), the
  // patient waits behind it: its face neither leans toward the tools used
  // in the popup nor blinks, and its idle turns (the face's and the tail's
  // rocking) hold where they were, so the dimmed room holds still under the
  // popup. The blinks and the turns keep their times, unseen: once the
  // popup closes the patient moves as it would have.
  void waitBehindPopup(bool waiting);
  bool behindPopup() const { return behindPopup_; }
  void afterTweens() override;
  void lookIllAgain();  // after a moment of relief, while something still hurts
  // What the pointing hand shows next (HintGuide): a button that is up, a
  // syringe waiting for its push, else the first tool whose listener is on,
  // carried to the first target of its contact rows whose collider is on (and
  // on to the last one, the tray, bin or mouth, when that is on too); a
  // rubbing tool goes back and forth over its spot. None when nothing waits.
  HintStep nextHintStep() const;
  // A live object of the view with one of the parts nextHintStep looks at.
  struct HintParts {
    rt::Object* object;
    rt::Button* button;
    DragEvents* drag;
    ApplicatorListener* listener;
    rt::BoxCollider* collider;
  };

 protected:
  // Hooks of the concrete view.
  virtual rt::Object* wrapUpFace() const = 0;           // where the pointing particle shows
  virtual rt::Object* healedAnimal() const = 0;         // newCat ...
  virtual rt::Object* healedAnimalEndPoint() const = 0; // newCatEndPoint ...
  // Changes the hint worked out for a tool (a second stop that is only
  // there while the tool is held, such as the cat's thorn tray).
  virtual void adjustHint(HintStep&) const {}
  // The hint for a live tool whose work touches no target with a live
  // collider (the panda's x-ray scans once its own collider is off):
  // invalid when the view has none for it.
  virtual HintStep hintWithoutTarget(rt::Object& /*tool*/) const { return {}; }
  // The popup body that scales in: the first child of lastpopup by default.
  virtual rt::Object* popupBody() const;

  // Steps the concrete view's own methods end with.
  void revealHealedAnimal();  // body of newCatComes and its siblings
  void bandageStepDone();     // after the bandage step: black screen 1.5 s later

  // FramePhase helpers every patient uses; each view passes its own objects,
  // numbers and next steps.

  // The patient's face: the image whose picture changes, its pictures
  // (kFaceCalm, kFaceHurt) and, when the patient has one, the calm eyes
  // shown over the face while nothing hurts. Bound once in the view's
  // constructor to the view's own template fields.
  static constexpr int kFaceCalm = 0;
  static constexpr int kFaceHurt = 1;
  void useFace(rt::Ref<rt::Image>* image, std::vector<rt::SpriteRef>* pictures,
               rt::Ref<rt::Object>* calmEyes = nullptr);
  void face(int expression);  // an index outside the pictures changes nothing
  void looksHurt();           // the hurt face; the calm eyes go
  void looksCalm();           // the calm face and eyes
  // The last treatment is done; what follows is a treat or the wrap-up.
  // With "patients.alive" on, the patient looks calm from here on and never
  // hurts again (no relief that ends, no hurt face at the spoon or the meat).
  void lastTreatmentDone();
  // The patient's own sound as it is settled in its room (the cat and the
  // dog make theirs as their tables arrive); only with "patients.alive" on.
  void greet(void (SoundManager::*sound)());
  // With "patients.alive" on, the patient looks hurt while it is ill, calm
  // only for a moment of relief (looksCalm), and happy once cured (the
  // healed animal's face, from toolsCompleted on).
  static bool alive(rt::World& world);
  bool cured_ = false;
  static constexpr double kReliefTime = 2.0;
  static constexpr float kLookReach = 8;
  static constexpr float kWiggle = 20;     // pixels of the wiggle a tap on the patient starts
  // The eyes close for kBlinkTime every kBlinkMin to kBlinkMin + kBlinkSpread
  // seconds, over the room's face and the healed animal's face alike.
  static constexpr double kBlinkTime = 0.15;
  static constexpr double kBlinkMin = 2.0;
  static constexpr double kBlinkSpread = 2.0;
  // What the shared mechanisms need to know of the patient, given by each
  // patient view (look()): the object that is the patient (a tap on it
  // wiggles it), the sound it makes when tapped, and for each of its face
  // pictures the picture of that face with its eyes closed (for blinking;
  // a face whose eyes are already shut, crying or squeezed with joy, has
  // none). The base view has no patient.
  struct PatientLook {
    std::string body;
    void (SoundManager::*sound)() = nullptr;  // null: the popup sound
    std::vector<std::pair<std::string, std::string>> closedEyes;
  };
  virtual const PatientLook& look() const;
  // The closed eyes drawn to fit a face picture; "" for none.
  std::string eyelidsFor(const std::string& facePicture) const;
  // With "patients.alive" on, a tool action that the room answers with no
  // sparkle of its own gets one, with its chime, at `at`.
  void answerTool(rt::Object* at);

  // A tool comes in: the tool sound, the tool shown and sliding to its
  // resting point, and `listenerOn` (a method of the view, "" none) called
  // `after` seconds later, once the tool is there.
  void toolComesIn(rt::Object* tool, rt::Object* restPoint, const std::string& listenerOn, double after,
                   ToolSlide how = {});
  // A tool goes out: it slides to `outPoint` in 0.5 s, easing back, and
  // `next` (a method of the view, "" none) is called `after` seconds later.
  void toolGoesOut(rt::Object* tool, rt::Object* outPoint, const std::string& next = "", double after = 0);
  // A pointing hand that slides from its place to `endPoint` and starts
  // again every second until it is hidden.
  void showHint(rt::Object* hand, rt::Object* endPoint);
  static void hideHint(rt::Object* hand);
  // What the last tool contact touched (GameManager's currentItem); empty
  // without a game manager.
  static const std::string& currentItem();

  // Null-safe building blocks for view scripts: a missing reference in a
  // template turns the step into nothing instead of a crash.
  static rt::Object* objectOf(rt::Component* c) { return c ? &c->object() : nullptr; }
  static void show(rt::Object* obj, bool active);
  static void showObjectOf(rt::Component* c, bool active);
  static rt::Object* firstChild(rt::Object* obj);
  static void enableListener(rt::Object* tool, bool enabled);
  // Puts a tool on its listener's resting pose at once. A receiver of a drag
  // end runs before the listener does this itself; one that slides the tool
  // away calls it first, since a slide starts from where the tool is.
  static void putToolAtRest(rt::Object* tool);
  static void enableCollider(rt::Object* obj, bool enabled);
  static void enableImage(rt::Object* obj, bool enabled);
  void slide(rt::Object* obj, rt::Object* point, float time, rt::Ease ease,
             rt::LoopType loop = rt::LoopType::none);
  void scaleTo(rt::Object* obj, float value, float time, rt::Ease ease);
  void turnTo(rt::Object* obj, float degrees, float time, rt::Ease ease, rt::LoopType loop);
  void shake(rt::Object* obj);
  void fadeOut(rt::Image* img);
  void fillIn(rt::Image* img);
  void fillOut(rt::Image* img);
  static void cue(void (SoundManager::*play)());
  static void loopRubbing(bool on);
  static void pointAt(rt::Object* obj);
  static void starsAt(rt::Object* obj);
  void storeAnimal(int index);
  static GameManager* gameManager();
  void logLine(const std::string& text);

  WrapUpSettings wrapUp_;

 private:
  // nextHintStep's lists of the live tools and colliders, kept for their room.
  mutable std::vector<rt::Object*> hintTools_;
  mutable std::vector<rt::Object*> hintColliders_;
  // What its walk over the view found, as of the world's treeStamp.
  mutable std::vector<HintParts> hintParts_;
  mutable std::uint64_t hintPartsStamp_ = 0;
  mutable bool hintPartsValid_ = false;
  rt::Ref<rt::Image>* faceImage_ = nullptr;
  std::vector<rt::SpriteRef>* facePictures_ = nullptr;
  rt::Ref<rt::Object>* calmEyes_ = nullptr;
  void reactToTaps();
  void followTool();
  void addEyelids(rt::Image* faceImage);
  void blink();
  rt::Object* patient() const;
  bool alive_ = false;
  bool behindPopup_ = false;
  // The turns of the patient's parts while it waits behind a popup: where
  // each stands on screen, and where the tweens last turned it (what the
  // game sees, from each frame's everyFrame to its afterTweens).
  struct HeldTurn {
    rt::Ref<rt::Object> part;
    rt::Vec3 held, live;
  };
  void turnsLive();
  std::vector<HeldTurn> heldTurns_;
  double calmSince_ = 0;
  bool pressSeen_ = false;
  bool pressDragged_ = false;
  rt::Vec2 pressAt_{};
  rt::Ref<rt::Object> lookingFace_;
  struct Eyelids {
    rt::Ref<rt::Image> face;
    rt::Ref<rt::Image> lids;
  };
  std::vector<Eyelids> eyelids_;
  double nextBlink_ = 0;
  double blinkEnds_ = -1;
  std::uint32_t blinkSeed_ = 12345;  // its own sequence: the world's random numbers stay as they were
  rt::Vec3 faceRest_{};
};

}  // namespace game
