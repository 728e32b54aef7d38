#include "treatment/applicator_listener.h"

#include <algorithm>
#include <string>

#include "core/game_manager.h"
#include "core/particle_manager.h"
#include "core/sound_manager.h"
#include "platform/system/system.h"
#include "treatment/applicator_tables.h"

namespace game {

RT_TYPE_BEGIN(ApplicatorListener)
  RT_FIELD(onEnterCollider)
  RT_FIELD(onExitCollider)
  RT_FIELD(onStayingCollider)
  RT_FIELD(onTouchEnd)
  RT_FIELD(isStayingInCollider)
  RT_FIELD(startPosition)
  RT_FIELD(startRotation)
  RT_FIELD(placeOnDrop)
RT_TYPE_END

namespace {

std::string currentScene() {
  GameManager* gm = GameManager::instance();
  return gm ? gm->currentScene : std::string();
}

const DragRow* findDragRow(const std::vector<DragRow>& table, std::string_view toolTag) {
  const unsigned scene = sceneBit(currentScene());
  if (scene == kNoScene) return nullptr;
  for (const auto& row : table)
    if ((row.scenes & scene) && row.toolTag == toolTag) return &row;
  return nullptr;
}

void switchLoop(ToolLoop loop, bool on) {
  SoundManager* sm = SoundManager::instance();
  if (!sm) return;
  switch (loop) {
    case ToolLoop::Scanning: sm->PlayscanningLoop(on); break;
    case ToolLoop::Shower: sm->PlayShowerLoop(on); break;
    case ToolLoop::Rubbing: sm->PlayRubbingLoop(on); break;
    case ToolLoop::Brushing: sm->PlayBrushingLoop(on); break;
    case ToolLoop::Soap: sm->PlaySoapLoop(on); break;
  }
}

bool setting(rt::World& world, const char* key) {
  auto* sys = world.findSystem<rt::SystemServices>();
  return !sys || sys->config(key, "true") != "false";
}

void disableCollider(rt::Object& obj) {
  if (auto* col = obj.find<rt::BoxCollider>()) col->setEnabled(false);
}

}  // namespace

void ApplicatorListener::beforeFirstFrame() { takeStartPose(); }

void ApplicatorListener::takeStartPose() {
  if (rectTransform) return;  // taken once, never retaken
  rectTransform = &object();
  startPosition = object().localPosition();
  startRotation = object().worldEuler();
}

bool ApplicatorListener::dragAllowed() {
  // The input layer delivers drag begins and moves only to enabled
  // listeners (and a drag's end to every listener its begin reached);
  // checking here as well keeps a tool that a contact row has switched off
  // exactly where it touched, whatever the drag in progress does next.
  if (!isLive()) return false;
  // A drag may reach the tool in the frame it was enabled, before its first
  // update: the resting pose is taken then.
  takeStartPose();
  return true;
}

bool ApplicatorListener::tipUnderFinger(rt::World& world) { return setting(world, "tools.tipUnderFinger"); }
bool ApplicatorListener::sweepsStrokes(rt::World& world) { return setting(world, "tools.fastStrokes"); }

void ApplicatorListener::dragStarted() {
  if (!dragAllowed()) return;
  dragging_ = true;
  overlaps_.clear();
  if (const DragRow* row = findDragRow(dragBeginTable(), object().tag())) runDragRow(*row);
  // The tool touches with its collider: held by that point (the dropper's
  // tip, the swab's cotton, the shower's water), it works where the finger
  // is, as the pointing hand shows. Worked out after the row, which may
  // stand the tool upright.
  grip_ = {0, 0};
  if (tipUnderFinger(world()))
    if (auto* col = object().find<rt::BoxCollider>(); col && col->enabled())
      grip_ = object().worldMatrix().applyVector(col->offset);
  // A quick stroke moves the tool further between two physics steps than
  // its own size: its contacts are then looked for along the way.
  if (auto* body = object().find<rt::RigidBody>()) body->sweepsPath = sweepsStrokes(world());
}

void ApplicatorListener::becameInactive() { stopSweeping(); }

void ApplicatorListener::stopSweeping() {
  if (auto* body = object().find<rt::RigidBody>()) body->sweepsPath = false;
}

void ApplicatorListener::dragMoved() {
  if (!dragAllowed()) return;
  auto& input = world().system<rt::Input>();
  // The primary pointer, mapped onto the canvas plane at depth 0.
  const rt::Vec2 p = input.camera().screenToWorld(input.pointerScreen());
  object().setWorldPosition({p.x - grip_.x, p.y - grip_.y, 0});

  if (!isStayingInCollider) return;
  const unsigned scene = sceneBit(currentScene());
  const std::string& tag = object().tag();
  if (scene == kPandaScene && tag == "X") onExitCollider.fire(world());
  if (scene == kTigerScene) {
    if (tag == "ToothBrush") onEnterCollider.fire(world());
    if (tag == "Sponge") onEnterCollider.fire(world());
  }
}

void ApplicatorListener::dragEnded() {
  if (!isLive()) {
    // Switched off during its drag (by its own row or by the view): no
    // drag-end row runs and the tool stays where it was left, but a loop
    // the drag began must not play on.
    if (dragging_) stopDragLoops();
    dragging_ = false;
    stopSweeping();
    return;
  }
  if (!dragAllowed()) return;
  dragging_ = false;
  // The way back to the resting place is a jump, not a stroke.
  stopSweeping();
  if (placeOnDrop && actOnDrop() && !isLive()) {
    // Its row switched the tool off where it was dropped: it stays there,
    // and a loop its drag began stops.
    stopDragLoops();
    return;
  }
  if (const DragRow* row = findDragRow(dragEndTable(), object().tag())) runDragRow(*row);
  // Every drag ends back on the resting pose, row or not.
  object().setLocalPosition(startPosition);
  object().setWorldEuler(startRotation);
}

// The steps of a drag-begin or drag-end row, in order.
void ApplicatorListener::runDragRow(const DragRow& row) {
  for (const auto& a : row.actions) {
    switch (a.step) {
      case DragStep::UprightTool: object().setWorldEuler({0, 0, 0}); break;
      case DragStep::LoopOn: switchLoop(a.loop, true); break;
      case DragStep::LoopOff: switchLoop(a.loop, false); break;
      case DragStep::FirstChildOn:
        if (object().childCount() > 0) object().child(0)->setOn(true);
        break;
      case DragStep::FirstChildOff:
        if (object().childCount() > 0) object().child(0)->setOn(false);
        break;
      case DragStep::SetStaying: isStayingInCollider = true; break;
      case DragStep::LogBegin: world().log().info("begin"); break;
      case DragStep::FireStaying: onStayingCollider.fire(world()); break;
      case DragStep::FireExit: onExitCollider.fire(world()); break;
      case DragStep::FireTouchEnd: onTouchEnd.fire(world()); break;
    }
  }
}

void ApplicatorListener::beforeFree() {
  if (dragging_) stopDragLoops();
}

// The loop stops of the drag-end row, alone: for a drag that ends without
// its row.
void ApplicatorListener::stopDragLoops() {
  if (const DragRow* row = findDragRow(dragEndTable(), object().tag()))
    for (const auto& a : row->actions)
      if (a.step == DragStep::LoopOff) switchLoop(a.loop, false);
}

void ApplicatorListener::onContactBegin(const rt::Contact& contact) {
  if (!contact.other) return;
  const ContactRow* row = findContactRow(currentScene(), contact.other->tag(), object().tag());
  if (!row) return;
  if (placeOnDrop && dragging_ && isLive()) {
    if (std::find(overlaps_.begin(), overlaps_.end(), contact.other->id()) == overlaps_.end())
      overlaps_.push_back(contact.other->id());
    return;
  }
  runRow(*row, *contact.other);
  onEnterCollider.fire(world());
}

namespace {

// The centre of an object's collider (or of the object, without one) on the
// canvas.
rt::Vec2 colliderCentre(const rt::Object& obj, const rt::BoxCollider* collider) {
  const rt::Vec2 offset = collider ? collider->offset : rt::Vec2{0, 0};
  return obj.worldMatrix().apply(offset);
}

}  // namespace

bool ApplicatorListener::actOnDrop() {
  std::vector<rt::ObjectId> overlaps;
  overlaps.swap(overlaps_);
  const rt::Vec2 tip = colliderCentre(object(), object().find<rt::BoxCollider>());
  rt::Object* nearest = nullptr;
  float best = 0;
  for (rt::ObjectId id : overlaps) {
    rt::Object* target = world().findObjectById(id);
    // Gone, switched off or no longer touchable since the contact began.
    if (!target || !target->activeInTree()) continue;
    const auto* col = target->find<rt::BoxCollider>();
    if (!col || !col->isLive()) continue;
    const rt::Vec2 c = colliderCentre(*target, col);
    const float d = (c.x - tip.x) * (c.x - tip.x) + (c.y - tip.y) * (c.y - tip.y);
    if (!nearest || d < best) {
      nearest = target;
      best = d;
    }
  }
  if (!nearest) return false;
  const ContactRow* row = findContactRow(currentScene(), nearest->tag(), object().tag());
  if (!row) return false;
  runRow(*row, *nearest);
  onEnterCollider.fire(world());
  return true;
}

void ApplicatorListener::runRow(const ContactRow& row, rt::Object& target) {
  bool recorded = false;
  auto record = [&] {
    recorded = true;
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    switch (row.item) {
      case ItemValue::Unchanged: break;
      case ItemValue::TargetTag: gm->currentItem = target.tag(); break;
      case ItemValue::TargetName: gm->currentItem = target.name(); break;
      case ItemValue::ToolName: gm->currentItem = object().name(); break;
    }
  };
  ParticleManger* particles = nullptr;
  for (ContactStep step : row.steps) {
    switch (step) {
      case ContactStep::TargetColliderOff: disableCollider(target); break;
      case ContactStep::ToolColliderOff: disableCollider(object()); break;
      case ContactStep::ListenerOff: setEnabled(false); break;
      case ContactStep::TargetImageOn:
        if (auto* img = target.find<rt::Image>()) img->setEnabled(true);
        break;
      case ContactStep::ToolHidden: object().setOn(false); break;
      case ContactStep::StarsAtTarget:
        if ((particles = ParticleManger::instance())) particles->showStarParticle(&target);
        break;
      case ContactStep::PointerAtTarget:
        if ((particles = ParticleManger::instance())) particles->showPointingParticle(&target);
        break;
      case ContactStep::RecordItem: record(); break;
      case ContactStep::LogTargetName: world().log().info("plast point done" + target.name()); break;
      case ContactStep::TargetFalls:
        if (auto* body = target.find<rt::RigidBody>()) {
          body->setGravityScale(1);
          body->setFixed(false, false, false);
        }
        break;
      case ContactStep::DestroyTargetLater: world().destroy(target, kFallingTargetLifetime); break;
      case ContactStep::DestroyTarget: world().destroy(target); break;
    }
  }
  if (!recorded) record();
}

void ApplicatorListener::onContactStay(const rt::Contact& contact) {
  if (!contact.other) return;
  const unsigned scene = sceneBit(currentScene());
  if (scene == kNoScene) return;
  const std::string& toolTag = object().tag();
  for (const auto& row : stayTable()) {
    if (!(row.scenes & scene) || row.targetTag != contact.other->tag() || row.toolTag != toolTag)
      continue;
    GameManager* gm = GameManager::instance();
    if (row.recordsTargetTag && gm) gm->currentItem = contact.other->tag();
    // A report without points carries nothing to copy and leaves the flag.
    if (contact.points.empty()) continue;
    if (gm) gm->contact = contact.points.front().point;
    isStayingInCollider = true;
  }
}

void ApplicatorListener::onContactEnd(const rt::Contact& contact) {
  isStayingInCollider = false;
  if (!contact.other) return;
  std::erase(overlaps_, contact.other->id());
}

}  // namespace game
