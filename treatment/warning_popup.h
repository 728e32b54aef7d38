// A popup that opens from a warning (a button the child taps, or a step of
// the view) and closes once the child has done a number of items in it:
// bones laid in their slots, swallowed objects picked out, insects tapped
// away, dirt taken off the teeth.
//
// The popup goes through its phases once: hidden -> open -> closing (the
// last item has scheduled the close) -> closed. Each step does its work
// only in the phase it belongs to, so a second tap on the warning, an item
// counted after the last one or a close that comes twice changes nothing.
//
// Usage, in a patient view (numbers, names and cues are the view's own):
//
//   WarningPopup bones_{bonesPopupSettings()};   // items 5, close 1.5 s later
//   void bonesPopupActive()     { bones_.showWarning(warningImage); }
//   void onCliockWarningButton(){ bones_.open(*this, bonesPopup, warningImage); }
//   void OnCollisionWithBones() { bones_.itemDone(*this, boneCounter); }
//   void bonesPopupClose() {
//     if (!bones_.close(*this, bonesPopup, warningImage)) return;
//     face(0);  // the view's own extras
//   }
//
// The view keeps its counter (a plain integer on the view, compared after
// the increment); itemDone() adds to it and, when it reaches the settings'
// count, schedules the view's close method by name. A view whose count is
// decided elsewhere calls checkItems() with its counter instead.
#pragma once

#include <string>

#include "core/motion.h"

namespace game {

// How the popup leaves when it closes.
enum class PopupExit {
  Deactivate,    // switched off at once
  FadeAndShrink  // its image fades out and its first child scales to 0 (the view hides it later)
};

struct WarningPopupSettings {
  bool warningCue = true;        // playWarningSound when the warning shows
  bool openCue = true;           // PlayPopupCloseSound when the popup opens
  float openScaleTime = 0;       // > 0: the popup scales to 1 over this time as it opens
  rt::Ease openEase = rt::Ease::linear;
  std::string afterOpen;         // view method called once the popup is open ("" none)
  double afterOpenDelay = 0;

  int itemsToClose = 1;          // the count that closes the popup
  std::string closeMethod;       // the view's close step, scheduled by the last item
  double closeDelay = 0;

  bool closeCue = true;          // PlayPopupCloseSound when the popup closes
  PopupExit exit = PopupExit::Deactivate;
  float shrinkTime = 1;          // FadeAndShrink: the first child's scale to 0
  rt::Ease shrinkEase = rt::Ease::easeInBack;
  std::string afterClose;        // view method called once the popup has closed ("" none)
  double afterCloseDelay = 0;
};

enum class PopupPhase { Hidden, Open, Closing, Closed };

// What one counted item did.
enum class ItemOutcome {
  Counted,     // counted, more to go
  Closes,      // this item reached the count: the close is scheduled
  NotCounted,  // the popup is not open (or already closing): the counter is left as it is
};

class WarningPopup {
 public:
  explicit WarningPopup(WarningPopupSettings settings) : s_(std::move(settings)) {}

  // The warning appears (with its cue) / goes. Null objects are skipped.
  void showWarning(rt::Object* warning) const;
  static void hideWarning(rt::Object* warning);

  // Opens the popup: cue, the warning goes, the popup shows (and scales in),
  // the view's afterOpen step is scheduled. False, doing nothing, unless
  // the popup is still hidden.
  bool open(MotionView& view, rt::Object* popup, rt::Object* warning = nullptr);

  // One item done in the open popup: adds 1 to the view's counter and
  // schedules the close when the counter reaches the count.
  ItemOutcome itemDone(MotionView& view, int& counter);
  // The same check for a counter the view has already advanced.
  ItemOutcome checkItems(MotionView& view, int counter);

  // Closes the popup: cue, the popup leaves, a pointing particle at
  // `pointAt` (where the warning was, or the spot that was treated), the
  // view's afterClose step is scheduled. False, doing nothing, when the
  // popup was never opened or has closed already.
  bool close(MotionView& view, rt::Object* popup, rt::Object* pointAt = nullptr);

  PopupPhase phase() const { return phase_; }
  const WarningPopupSettings& settings() const { return s_; }

 private:
  WarningPopupSettings s_;
  PopupPhase phase_ = PopupPhase::Hidden;
};

}  // namespace game
