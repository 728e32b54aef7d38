// A spoon filled at a plate and fed to the animal a number of times.
//
// Usage: the view keeps its own template fields (`plate`, `spoon`, the
// points, `spoonSprites`, `mouth`, `eatingCounter`), owns one SpoonFeeding
// built with pointers to them and its own numbers, and keeps the entry
// points by their names, each a one-line call into this helper:
//
//   SpoonFeeding feeding_{*this, {&plate, &plateEndPoint, &plateStartPoint,
//                                  &spoon, &spoonEndPoint, &spoonMouthPoint,
//                                  &mouth, &spoonSprites, &eatingCounter},
//                         {.bites = 3, .lastBiteToPlateOut = 0.7, ...}};
//   void BunnyView::plateComesInn() { feeding_.plateComesInn(); }
//   void BunnyView::onCollisionSpoonWithMouth() {
//     face(0); show(eyeClose, true);      // the view's own cues first
//     feeding_.spoonTouched(currentItem());
//   }
//
// The helper schedules the next step by its method name on the view
// ("spoonListenerOn", "spoonEmpty", "smoothStartPoint", "spoonAgainActive",
// "platesGoOutside", then SpoonFeedingSettings::doneMethod), so the view's
// type table must list those methods. The plate and mouth contacts come
// from the spoon's listener rows ("Plate" and "mouth" with tool "Spoon").
//
// One bite: the spoon touches the plate (full sprite; optional), touches
// the mouth (the listener disarms it), slides to the mouth point, is
// emptied with the bite sound, slides back to its resting point and is
// re-armed together with the plate's and the mouth's colliders. After the
// last bite everything stays disarmed and the plate leaves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/motion.h"
#include "platform/scene/ref.h"
#include "platform/ui/ui.h"

namespace game {

struct SpoonFeedingParts {
  rt::Ref<rt::Object>* plate = nullptr;            // tag "Plate", box collider
  rt::Ref<rt::Object>* plateEndPoint = nullptr;    // its place on the table
  rt::Ref<rt::Object>* plateStartPoint = nullptr;  // where it leaves to
  rt::Ref<rt::Object>* spoon = nullptr;            // tag "Spoon", image, box collider, listener
  rt::Ref<rt::Object>* spoonEndPoint = nullptr;    // resting place between bites
  rt::Ref<rt::Object>* spoonMouthPoint = nullptr;  // where it is emptied
  rt::Ref<rt::Object>* mouth = nullptr;            // tag "mouth", box collider
  std::vector<rt::SpriteRef>* spoonSprites = nullptr;  // 0 empty, 1 full
  int* eatingCounter = nullptr;                    // bites eaten, never reset
};

struct SpoonFeedingSettings {
  int bites = 3;                     // bites that end the stage
  double plateInToSpoon = 0.6;       // plateComesInn -> spoonListenerOn
  double lastBiteToPlateOut = 0.7;   // last spoonAgainActive -> platesGoOutside
  double plateOutToDone = 0.5;       // platesGoOutside -> doneMethod
  std::string doneMethod = "toolsCompleted";
};

class SpoonFeeding {
 public:
  SpoonFeeding(MotionView& view, SpoonFeedingParts parts, SpoonFeedingSettings settings);

  void plateComesInn();    // tool sound; plate slides in; then spoonListenerOn
  void spoonListenerOn();  // arms the spoon
  // The spoon's listener has just written what it touched: "Plate" fills
  // the spoon, "mouth" takes it to the mouth point (then spoonEmpty);
  // anything else does nothing.
  void spoonTouched(std::string_view item);
  void spoonEmpty();        // bite sound, empty sprite; then smoothStartPoint
  void smoothStartPoint();  // back to the resting point; then spoonAgainActive
  void spoonAgainActive();  // re-arm, count the bite; the last one disarms
  void platesGoOutside();   // plate leaves; then doneMethod

  const SpoonFeedingSettings& settings() const { return settings_; }

 private:
  rt::Object* get(rt::Ref<rt::Object>* field) const { return field ? field->get() : nullptr; }
  void slide(rt::Ref<rt::Object>* obj, rt::Ref<rt::Object>* point, float time, rt::Ease ease);
  void setSpoonSprite(int index);
  void arm(bool on);

  MotionView& view_;
  SpoonFeedingParts parts_;
  SpoonFeedingSettings settings_;
};

}  // namespace game
