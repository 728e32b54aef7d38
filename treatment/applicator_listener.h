// The component on every draggable tool. It follows the finger while the
// tool is dragged, puts the tool back where it rested when the finger lifts,
// and turns contacts between the tool and a target into the reactions of
// the contact table (colliders off, particles, GameManager::currentItem)
// before firing the tool's wired events, whose receivers are methods of the
// patient view.
//
// Every decision is taken from three strings: the scene name in
// GameManager::currentScene, the tool's own tag and the touched object's
// tag. The tables live in applicator_tables.h as plain data.
#pragma once

#include <vector>

#include "platform/physics/physics.h"
#include "platform/scene/event.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace game {

struct ContactRow;
struct DragRow;

class ApplicatorListener : public rt::Component, public rt::DragHandler, public rt::ContactHandler {
  RT_COMPONENT(ApplicatorListener)
 public:
  // Wired in the template; fired synchronously.
  rt::Event onEnterCollider;    // a contact matched a row (tiger: also every drag move while staying)
  rt::Event onExitCollider;     // drag end of the drag-end tools (panda x-ray: every drag move while staying)
  rt::Event onStayingCollider;  // drag begin of the drag-begin tools
  rt::Event onTouchEnd;         // drag end of the panda's x-ray tool

  rt::Ref<rt::Object> rectTransform;  // the tool's own object, taken at first run
  bool isStayingInCollider = false;
  rt::Vec3 startPosition{};  // local position at first run
  rt::Vec3 startRotation{};  // world Euler angles (degrees) at first run
  // A tool that acts where it is dropped, not on the first target it brushes
  // on the way there (a plaster carried past one cut to the other, tongs
  // carried over the other objects): while it is dragged its contacts only
  // note the targets it lies on; when the finger lifts, the row of the one
  // nearest the tool's working point (its collider's centre) runs, before
  // the drag-end row. Contacts outside a drag act at once, as for any tool.
  bool placeOnDrop = false;

  // First run: the resting pose the tool returns to after every drag.
  void beforeFirstFrame() override;

  void dragStarted() override;
  void dragMoved() override;
  void dragEnded() override;

  void onContactBegin(const rt::Contact& contact) override;
  void onContactStay(const rt::Contact& contact) override;
  void onContactEnd(const rt::Contact& contact) override;

  // Destroyed while dragged (the view is left with the back key): the drag
  // end never comes, so the loops it would have stopped are stopped here.
  void beforeFree() override;
  void becameInactive() override;

  // Settings: "tools.tipUnderFinger" (the tool is held by its collider's
  // centre, its working point; "false": by its middle) and
  // "tools.fastStrokes" (contacts along a quick stroke count; "false": only
  // where the physics steps find the tool).
  static bool tipUnderFinger(rt::World& world);
  static bool sweepsStrokes(rt::World& world);

 private:
  void runRow(const ContactRow& row, rt::Object& target);
  void runDragRow(const DragRow& row);
  void stopDragLoops();
  bool dragAllowed();
  void takeStartPose();
  void stopSweeping();

  bool dragging_ = false;  // between a delivered drag begin and its drag end
  // placeOnDrop: the targets the dragged tool lies on, with their colliders.
  std::vector<rt::ObjectId> overlaps_;
  // placeOnDrop, at the drag end: runs the row of the nearest target the
  // tool lies on. False when there was none.
  bool actOnDrop();
  rt::Vec2 grip_{0, 0};    // from the tool's position to the point under the finger, in the world
};

}  // namespace game
