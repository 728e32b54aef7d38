/*
 * Drives a popup's opening, item count and closing for a view that is passed in on each call,
 * along with its objects and counter. Only the settings and the phase are kept here, and the phase
 * decides whether a call acts. Later steps run as delayed calls by name on the view, so the view's
 * own close method has to call close() to finish the cycle.
 */
#include "treatment/warning_popup.h"

#include "core/particle_manager.h"
#include "core/sound_manager.h"
#include "platform/ui/ui.h"
#include "treatment/treatment_view.h"

namespace game {

namespace {

void popupCue() {
  if (SoundManager* sm = SoundManager::instance()) sm->PlayPopupCloseSound();
}

void schedule(MotionView& view, const std::string& method, double delay) {
  if (!method.empty()) view.callLater(method, delay);
}

// A patient's view keeps its patient still behind the open popup.
void patientWaits(MotionView& view, bool waiting) {
  // Any other kind of MotionView passes through here with no effect.
  if (auto* patient = dynamic_cast<TreatmentView*>(&view)) patient->waitBehindPopup(waiting);
}

}  // namespace

void WarningPopup::showWarning(rt::Object* warning) const {
  if (warning) warning->setOn(true);
  if (s_.warningCue)
    if (SoundManager* sm = SoundManager::instance()) sm->playWarningSound();
}

void WarningPopup::hideWarning(rt::Object* warning) {
  if (warning) warning->setOn(false);
}

bool WarningPopup::open(MotionView& view, rt::Object* popup, rt::Object* warning) {
  if (phase_ != PopupPhase::Hidden) return false;
  phase_ = PopupPhase::Open;
  patientWaits(view, true);
  if (s_.openCue) popupCue();
  hideWarning(warning);
  if (popup) {
    popup->setOn(true);
    // With a time of 0 the popup keeps the scale it already has.
    if (s_.openScaleTime > 0) view.ScaleAction(popup, 1, s_.openScaleTime, s_.openEase, rt::LoopType::none);
  }
  schedule(view, s_.afterOpen, s_.afterOpenDelay);
  return true;
}

ItemOutcome WarningPopup::itemDone(MotionView& view, int& counter) {
  if (phase_ != PopupPhase::Open) return ItemOutcome::NotCounted;
  ++counter;
  return checkItems(view, counter);
}

ItemOutcome WarningPopup::checkItems(MotionView& view, int counter) {
  if (phase_ != PopupPhase::Open) return ItemOutcome::NotCounted;
  // With itemsToClose 5, a counter of 4 gives Counted and 5 schedules the close; a counter that
  // jumps past 5 closes too.
  if (counter < s_.itemsToClose) return ItemOutcome::Counted;
  // Leaving Open here keeps items done during closeDelay from scheduling a second close.
  phase_ = PopupPhase::Closing;
  schedule(view, s_.closeMethod, s_.closeDelay);
  return ItemOutcome::Closes;
}

bool WarningPopup::close(MotionView& view, rt::Object* popup, rt::Object* pointAt) {
  // Open is accepted too, so a view can close early, before the count is reached.
  if (phase_ != PopupPhase::Open && phase_ != PopupPhase::Closing) return false;
  phase_ = PopupPhase::Closed;
  patientWaits(view, false);
  if (s_.closeCue) popupCue();
  if (popup) {
    if (s_.exit == PopupExit::Deactivate) {
      popup->setOn(false);
    } else {
      // The popup object stays on in this branch.
      if (auto* img = popup->find<rt::Image>()) view.startRoutine(view.FadeOutAction(img));
      if (popup->childCount() > 0)
        view.ScaleAction(popup->child(0), 0, s_.shrinkTime, s_.shrinkEase, rt::LoopType::none);
    }
  }
  if (pointAt)
    if (ParticleManger* pm = ParticleManger::instance()) pm->showPointingParticle(pointAt);
  schedule(view, s_.afterClose, s_.afterCloseDelay);
  return true;
}

}  // namespace game
