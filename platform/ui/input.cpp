// Pointer input: the letterbox camera, hit-testing in draw order, button
// presses and clicks, drag dispatch to DragHandler components, the back key.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/ui.h"

namespace rt {

namespace {
// How far (in reference pixels) the pointer must move from the press before
// the press becomes a drag. Small enough for a child's short drags, large
// enough that a shaky tap stays a tap.
constexpr float kDragThreshold = 8.f;

void drawSubtree(Object& o, const std::function<void(Object&)>& fn) {
  if (!o.isOn()) return;
  fn(o);
  // Indexed so that children added by `fn` are safe (they are drawn too).
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (Object* ch = o.child(i)) drawSubtree(*ch, fn);
}

bool acceptsPointer(const Object& o) {
  for (const Image* img : o.findAll<Image>())
    if (img->enabled() && img->touchable) return true;
  return false;
}

bool hasHandler(const Object& o) { return o.find<Button>() || o.find<DragHandler>(); }

// Half the rectangle in the object's own frame, each side widened so that
// it spans at least `minSize` reference pixels in the world.
Vec2 touchHalf(const Object& o, const Affine& m, float minSize) {
  Vec2 half{std::fabs(o.size().x) * 0.5f, std::fabs(o.size().y) * 0.5f};
  if (minSize <= 0) return half;
  const float sx = std::hypot(m.a, m.c), sy = std::hypot(m.b, m.d);
  if (sx > 1e-6f) half.x = std::max(half.x, 0.5f * minSize / sx);
  if (sy > 1e-6f) half.y = std::max(half.y, 0.5f * minSize / sy);
  return half;
}

bool rectContains(const Object& o, Vec2 world, float minSize) {
  const Affine m = o.worldMatrix();
  if (std::fabs(m.det()) < 1e-9f) return false;  // scaled to nothing: cannot be hit
  const Vec2 local = m.inverse().apply(world);
  const Vec2 half = touchHalf(o, m, minSize);
  return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y;
}

bool within(const Object* o, const Object* root) {
  return o && root && (o == root || o->isDescendantOf(root));
}
}  // namespace

void forEachDrawn(World& world, const std::function<void(Object&)>& fn) {
  for (Object* root : world.roots()) drawSubtree(*root, fn);
}

// ----------------------------------------------------------------- Camera

void Camera::setViewport(int windowW, int windowH) {
  w_ = std::max(windowW, 1);
  h_ = std::max(windowH, 1);
  scale_ = std::min(w_ / kReferenceWidth, h_ / kReferenceHeight);
  ox_ = (w_ - kReferenceWidth * scale_) * 0.5f;
  oy_ = (h_ - kReferenceHeight * scale_) * 0.5f;
}

Vec2 Camera::screenToWorld(Vec2 s) const {
  return {(s.x - ox_) / scale_ - kReferenceWidth * 0.5f,
          kReferenceHeight * 0.5f - (s.y - oy_) / scale_};
}

Vec2 Camera::worldToScreen(Vec2 w) const {
  return {ox_ + (w.x + kReferenceWidth * 0.5f) * scale_,
          oy_ + (kReferenceHeight * 0.5f - w.y) * scale_};
}

// ------------------------------------------------------------------ Input

Input::Input(World& world) : world_(world) {}

void Input::pointerDown(Vec2 screen) { queue_.push_back({InputEvent::Down, screen}); }
void Input::pointerMove(Vec2 screen) { queue_.push_back({InputEvent::Move, screen}); }
void Input::pointerUp(Vec2 screen) { queue_.push_back({InputEvent::Up, screen}); }
void Input::backKey() { queue_.push_back({InputEvent::Back, {}}); }
void Input::pointerDownWorld(Vec2 world) { pointerDown(camera_.worldToScreen(world)); }
void Input::pointerMoveWorld(Vec2 world) { pointerMove(camera_.worldToScreen(world)); }
void Input::pointerUpWorld(Vec2 world) { pointerUp(camera_.worldToScreen(world)); }

Object* Input::dragged() const {
  if (!dragging_ || pressGrabbed_) return nullptr;
  return world_.findObjectById(dragTarget_);
}

Object* Input::hitTest(Vec2 world) const {
  Object* hit = nullptr;
  const float minSize = minTouchSize();
  forEachDrawn(world_, [&](Object& o) {
    if (o.isDestroyPending() || !acceptsPointer(o)) return;
    if (rectContains(o, world, minSize > 0 && Input::worksWithFinger(o) ? minSize : 0)) hit = &o;  // later drawn is on top
  });
  return hit;
}

bool Input::worksWithFinger(const Object& o) {
  for (const Object* p = &o; p; p = p->parent()) {
    if (hasHandler(*p)) return true;
    if (p != &o && acceptsPointer(*p)) return false;  // the picture of something else
  }
  return false;
}

Vec2 Input::touchArea(const Object& o) const {
  const Affine m = o.worldMatrix();
  const float minSize = minTouchSize();
  const Vec2 half = touchHalf(o, m, minSize > 0 && Input::worksWithFinger(o) ? minSize : 0);
  return {2 * half.x * std::hypot(m.a, m.c), 2 * half.y * std::hypot(m.b, m.d)};
}

void Input::step(World&, FramePhase phase) {
  if (phase != FramePhase::Input) return;
  backThisFrame_ = false;
  keysThisFrame_.swap(keysQueued_);
  keysQueued_.clear();
  // Handlers may feed more input; that waits for the next frame.
  std::vector<InputEvent> events;
  events.swap(queue_);
  for (const InputEvent& e : events) dispatch(e);
}

void Input::dispatch(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Back: backThisFrame_ = true; break;
    case InputEvent::Down: press(e.screen); break;
    case InputEvent::Move: move(e.screen); break;
    case InputEvent::Up: release(e.screen); break;
  }
}

void Input::press(Vec2 screen) {
  // A second press without a release (a lost up event): finish the first
  // one where the pointer was, so every begun drag also ends.
  if (held_) release(pointer_);
  pointer_ = screen;
  pressScreen_ = screen;
  held_ = true;
  pressGrabbed_ = pointerGrabbed_;
  dragging_ = false;
  pressed_ = dragTarget_ = 0;
  button_ = 0;

  Object* hit = hitTest(camera_.screenToWorld(screen));
  if (!hit) return;
  pressed_ = hit->id();
  for (Object* o = hit; o; o = o->parent())
    if (Button* b = o->find<Button>()) {
      button_ = b->id();
      if (b->interactable && b->isLive()) b->setPressed(true);
      break;
    }
  for (Object* o = hit; o; o = o->parent())
    if (!o->findAll<DragHandler>().empty()) {
      dragTarget_ = o->id();
      break;
    }
}

void Input::move(Vec2 screen) {
  pointer_ = screen;
  if (!held_ || !dragTarget_) return;
  if (dragging_) {
    deliverDrag(DragCall::Drag);
    return;
  }
  const Vec2 d = screen - pressScreen_;
  if (std::hypot(d.x, d.y) / camera_.scale() < kDragThreshold) return;
  dragging_ = true;
  deliverDrag(DragCall::Begin);
  if (dragging_) deliverDrag(DragCall::Drag);
}

void Input::release(Vec2 screen) {
  if (!held_) {
    pointer_ = screen;
    return;
  }
  // An up away from the last known position means the pointer moved there.
  if (!(screen == pointer_)) move(screen);
  pointer_ = screen;
  held_ = false;
  pressGrabbed_ = false;
  if (dragging_) deliverDrag(DragCall::End);
  dragging_ = false;
  dragTarget_ = 0;
  pressed_ = 0;

  const std::uint64_t buttonId = std::exchange(button_, 0);
  auto* button = dynamic_cast<Button*>(world_.findComponentById(buttonId));
  if (!button) return;
  button->setPressed(false);
  if (button->object().isDestroyPending()) return;
  if (within(hitTest(camera_.screenToWorld(screen)), &button->object())) button->click();
}

void Input::grabPointer(bool grabbed) {
  if (grabbed == pointerGrabbed_) return;
  pointerGrabbed_ = grabbed;
  if (grabbed && held_ && !pressGrabbed_) endPress();
}

// The press ends here: a drag gets its end as on a release, a button held
// down comes up without a click, and the finger's later up finds nothing
// pressed.
void Input::endPress() {
  held_ = false;
  if (dragging_) deliverDrag(DragCall::End);
  dragging_ = false;
  dragTarget_ = 0;
  pressed_ = 0;
  if (auto* button = dynamic_cast<Button*>(world_.findComponentById(std::exchange(button_, 0))))
    button->setPressed(false);
}

void Input::deliverDrag(DragCall call) {
  Object* target = world_.findObjectById(dragTarget_);
  if (!target || target->isDestroyPending()) {
    dragTarget_ = 0;
    dragging_ = false;
    dragReceivers_.clear();
    return;
  }
  // The begin picks the receivers of the whole drag: the handlers it
  // reaches. Snapshots: a handler may add, disable or destroy components.
  std::vector<std::uint64_t> ids;
  if (call == DragCall::Begin) {
    dragReceivers_.clear();
    for (auto& c : target->components())
      if (dynamic_cast<DragHandler*>(c.get())) ids.push_back(c->id());
  } else {
    ids = dragReceivers_;
    if (call == DragCall::End) dragReceivers_.clear();
  }
  const ObjectId targetId = dragTarget_;
  for (std::uint64_t id : ids) {
    Object* still = world_.findObjectById(targetId);
    if (!still || still->isDestroyPending()) break;
    Component* c = world_.findComponentById(id);
    if (!c) continue;
    // Moves go to live receivers only; the end to every one that began.
    if (call != DragCall::End && !c->isLive()) continue;
    auto* h = dynamic_cast<DragHandler*>(c);
    switch (call) {
      case DragCall::Begin:
        dragReceivers_.push_back(id);
        h->dragStarted();
        break;
      case DragCall::Drag: h->dragMoved(); break;
      case DragCall::End: h->dragEnded(); break;
    }
  }
}

void Input::objectDestroyed(Object& obj) {
  if (obj.id() == dragTarget_) {
    dragTarget_ = 0;
    dragging_ = false;
    dragReceivers_.clear();
  }
  if (obj.id() == pressed_) pressed_ = 0;
  if (button_) {
    Component* c = world_.findComponentById(button_);
    if (!c || &c->object() == &obj) button_ = 0;
  }
}

}  // namespace rt
