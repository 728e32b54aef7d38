// The designers' sandbox: one screen that shows the runtime's pieces at
// work (a tool to drag onto a target that answers with a sound and stars,
// an image that keeps fading, one that keeps filling and emptying, and one
// object for every idle animation). Opened with --sandbox.
#pragma once

#include "core/motion.h"
#include "platform/physics/physics.h"
#include "platform/scene/event.h"
#include "platform/ui/ui.h"

namespace game {

// Follows the finger while dragged, goes back to where it rested when let
// go, and fires `onTouch` when it starts touching another collider.
class SandboxTool : public rt::Component, public rt::DragHandler, public rt::ContactHandler {
  RT_COMPONENT(SandboxTool)
 public:
  rt::Event onTouch;

  void beforeFirstFrame() override;
  void dragStarted() override;
  void dragMoved() override;
  void dragEnded() override;
  void onContactBegin(const rt::Contact& contact) override;

 private:
  rt::Vec3 rest_{};
};

class SandboxView : public MotionView {
  RT_COMPONENT(SandboxView)
 public:
  rt::Ref<rt::Object> target;
  rt::Ref<rt::Image> fadingImage;
  rt::Ref<rt::Image> fillingImage;
  int touches = 0;

  void beforeFirstFrame() override;
  void SetViewContents();
  void OnToolTouchedTarget();
  void fadeAgain();
  void fillAgain();

 private:
  bool emptying_ = true;
};

}  // namespace game
