// An injection given with a syringe whose plunger the child then pushes:
// the syringe slides from the table onto the patient, turns to stand in the
// skin, is swapped for the syringe in place, and a drag on that pushes the
// plunger once while the liquid empties (the dog and the bunny).
//
// Usage: the view keeps its template fields and `injectionFlag`, owns one
// SyringeInjection built with pointers to them and its own wait, and keeps
// the entry points by their names, each calling into this helper after the
// view's own cues:
//
//   SyringeInjection syringe_{*this, {&injection, &injectionHitPoint, &injectionUsed,
//                                     &injectionHandle, &injectionHandleEndPoint,
//                                     &surringeImage, &injectionFlag},
//                             1.5};  // plunger pushed -> usedInjectionTablePoint
//   void BunnyView::onCollisionWithInjection() { looksHurt(); ...; syringe_.toHitPoint(); }
//   void BunnyView::injectionRotate()          { syringe_.rotate(); }
//   void BunnyView::usedInjectionActive()      { syringe_.showInPlace(); }
//   void BunnyView::OnDragSurringe()           { syringe_.pushPlunger(); }
//
// The helper schedules "injectionRotate", "usedInjectionActive" and
// "usedInjectionTablePoint" on the view by name.
#pragma once

#include "core/motion.h"
#include "platform/scene/ref.h"
#include "platform/ui/ui.h"

namespace game {

struct SyringeParts {
  rt::Ref<rt::Object>* injection = nullptr;        // the syringe the child carries
  rt::Ref<rt::Object>* hitPoint = nullptr;         // where it goes into the skin
  rt::Ref<rt::Object>* inPlace = nullptr;          // the syringe in place (injectionUsed)
  rt::Ref<rt::Object>* plunger = nullptr;          // its handle
  rt::Ref<rt::Object>* plungerEndPoint = nullptr;  // where the pushed handle stops
  rt::Ref<rt::Image>* liquid = nullptr;            // emptied as the plunger goes in
  bool* waitsForPlunger = nullptr;                 // the view's injectionFlag
};

class SyringeInjection {
 public:
  SyringeInjection(MotionView& view, SyringeParts parts, double pushedToTablePoint)
      : view_(view), parts_(parts), pushedToTablePoint_(pushedToTablePoint) {}

  void toHitPoint();   // slides onto the hit point in 0.5 s; then injectionRotate
  void rotate();       // turns to 60 degrees in 0.5 s; then usedInjectionActive
  void showInPlace();  // the syringe in place replaces the carried one and waits
  // Pushes the plunger once: the injection sound, the handle to its end in
  // 1 s, the liquid emptied; then usedInjectionTablePoint. Before the
  // syringe is in place, or a second time, nothing happens.
  void pushPlunger();

 private:
  template <class T>
  static T* get(rt::Ref<T>* field) { return field ? field->get() : nullptr; }

  MotionView& view_;
  SyringeParts parts_;
  double pushedToTablePoint_;
};

}  // namespace game
