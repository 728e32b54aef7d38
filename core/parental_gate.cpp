#include "core/parental_gate.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/sound_manager.h"
#include "core/turn_device_notice.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(ParentalGate)
  RT_METHOD(OnKey)
  RT_METHOD(OnClose)
  RT_METHOD(OnBeside)
  RT_METHOD(pass)
  RT_METHOD(fail)
  RT_METHOD(close)
  RT_FIELD(holdSeconds)
  RT_FIELD(retrySeconds)
  RT_FIELD(holdStep)
  RT_FIELD(holdButton)
  RT_FIELD(ring)
  RT_FIELD(sumStep)
  RT_FIELD(question)
  RT_FIELD(entry)
  RT_FIELD(keys)
  RT_FIELD(waitStep)
  RT_FIELD(waitText)
  RT_FIELD(waitRing)
  RT_FIELD(closeButton)
RT_TYPE_END

namespace {
void click() {
  if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}

// When the next try may begin, in game seconds; kept by the world, so that
// closing the gate and asking again does not skip the wait.
struct GateWait : rt::WorldSystem {
  explicit GateWait(rt::World&) {}
  double until = 0;
  float seconds = 10;  // the length of the wait now running
};
}  // namespace

bool ParentalGate::enabled(rt::World& world) {
  auto* sys = world.findSystem<rt::SystemServices>();
  // Without system services or a setting the gate stays on; only the exact text "false" switches
  // it off.
  return !sys || sys->config(kGateEnabledSetting, "true") != "false";
}

ParentalGate* ParentalGate::showing(rt::World& world) {
  // The first in drawing order; only objects active in the hierarchy are
  // walked, and the walk ends there.
  ParentalGate* found = nullptr;
  world.forEachActiveObject([&](rt::Object& o) {
    if (o.isDying() || o.isDestroyPending()) return false;
    if (auto* g = o.find<ParentalGate>(); g && g->step_ != Step::Done) found = g;
    return found != nullptr;
  });
  return found;
}

double ParentalGate::waitLeft(rt::World& world) {
  const GateWait* w = world.findSystem<GateWait>();
  return w ? std::max(0.0, w->until - world.clock().time()) : 0.0;
}

std::string ParentalGate::numberWord(rt::World& world, int n) {
  return world.system<rt::Languages>().number(n);
}

std::string ParentalGate::sumText(rt::World& world, int a, int b) {
  return world.system<rt::Languages>().format("gate.sum", {{"a", numberWord(world, a)}, {"b", numberWord(world, b)}});
}

void ParentalGate::ask(rt::Object& owner, std::function<void()> then, GateRequest request) {
  rt::World& world = owner.world();
  if (!enabled(world)) {
    if (then) then();
    return;
  }
  if (showing(world)) {
    world.log().info("ParentalGate: already asking; " + request.reason + " ignored");
    return;
  }
  // Over everything else of the owner's tree: the last child of its top.
  rt::Object* top = &owner;
  while (top->parent()) top = top->parent();
  rt::Object* made = nullptr;
  try {
    made = &world.instantiate(kGateTemplate, top);
  } catch (const std::exception& e) {
    world.log().error(std::string("ParentalGate: cannot show the gate: ") + e.what() +
                      "; " + request.reason + " is not done");
    return;
  }
  auto* gate = made->find<ParentalGate>();
  if (!gate) {
    world.log().error(std::string("ParentalGate: template '") + kGateTemplate +
                      "' has no ParentalGate; " + request.reason + " is not done");
    world.destroy(*made);
    return;
  }
  gate->setUp(std::move(request), owner, std::move(then));
}

void ParentalGate::setUp(GateRequest request, rt::Object& owner, std::function<void()> then) {
  request_ = std::move(request);
  owner_ = &owner;
  then_ = std::move(then);
  if (closeButton) closeButton->setOn(request_.closable);
  world().log().info("ParentalGate: asking before " + request_.reason);
  if (waitLeft(world()) > 0) showWait();
}

void ParentalGate::prepare() {
  pointerWasHeld_ = world().system<rt::Input>().pointerHeld();
  if (waitLeft(world()) > 0) showWait();
  else showHold();
}

void ParentalGate::showHold() {
  step_ = Step::Hold;
  held_ = 0;
  if (holdStep) holdStep->setOn(true);
  if (sumStep) sumStep->setOn(false);
  if (waitStep) waitStep->setOn(false);
  if (ring) ring->setFillAmount(0);
}

void ParentalGate::showWait() {
  step_ = Step::Wait;
  if (holdStep) holdStep->setOn(false);
  if (sumStep) sumStep->setOn(false);
  if (waitStep) waitStep->setOn(true);
  showWaitLeft();  // the seconds left show at once
}

void ParentalGate::showWaitLeft() {
  const double left = waitLeft(world());
  if (waitText) waitText->setKey("gate.wait", {{"seconds", std::to_string(static_cast<int>(std::ceil(left)))}});
  const GateWait* w = world().findSystem<GateWait>();
  if (waitRing && w) waitRing->setFillAmount(static_cast<float>(left / std::max(w->seconds, 0.01f)));
}

void ParentalGate::everyFrame() {
  // A press that lands on the dim itself (not the panel, a key or the
  // cross) is a tap beside the panel.
  rt::Input& input = world().system<rt::Input>();
  const bool held = input.pointerHeld();
  const bool pressedNow = held && !pointerWasHeld_;
  pointerWasHeld_ = held;
  if (pressedNow && input.hitTest(input.pointerWorld()) == &object()) {
    OnBeside();
    if (step_ == Step::Done) return;
  }
  if (step_ == Step::Wait) {
    const double left = waitLeft(world());
    if (left <= 0) showHold();
    else showWaitLeft();
    return;
  }
  if (step_ != Step::Hold) return;
  const rt::Button* b = holdButton ? holdButton->find<rt::Button>() : nullptr;
  // Letting go starts the ring again: only a steady hold fills it.
  if (b && b->pressed()) held_ += static_cast<float>(world().clock().deltaTime());
  else held_ = 0;
  const float full = std::max(holdSeconds, 0.01f);
  if (ring) ring->setFillAmount(held_ / full);
  if (held_ + 1e-6f < full) return;
  if (request_.sum) showSum();
  else finish(true, "held");
}

// The back key answers the gate after the views' own updates have seen it
// showing (and left the key alone).
void ParentalGate::afterTweens() {
  if (step_ == Step::Done || !request_.closable) return;
  if (world().system<rt::Input>().backKeyDown() && !TurnDeviceNotice::waiting(world())) close();
}

void ParentalGate::showSum() {
  step_ = Step::Sum;
  // Two numbers whose sum always has two digits (13 to 98), so the keypad
  // always takes two digits and the length of the answer tells nothing.
  rt::Random& random = world().random();
  a_ = random.range(11, 80);
  b_ = random.range(2, 20);
  typed_.clear();
  if (question) question->setText(sumText(world(), a_, b_));
  showEntry();
  if (holdStep) holdStep->setOn(false);
  if (waitStep) waitStep->setOn(false);
  if (sumStep) sumStep->setOn(true);
  world().log().info("ParentalGate: the sum shows (" + request_.reason + ")");
}

void ParentalGate::showEntry() {
  if (!entry) return;
  std::string shown;
  for (std::size_t i = 0; i < 2; ++i) {
    if (i) shown += ' ';
    shown += i < typed_.size() ? typed_[i] : '_';
  }
  entry->setText(shown);
}

// The sum in the new language's words; the other texts follow their keys.
void ParentalGate::languageChanged() {
  if (step_ == Step::Sum && question) question->setText(sumText(world(), a_, b_));
}

void ParentalGate::OnKey(float digit) {
  if (step_ != Step::Sum) return;
  const int d = static_cast<int>(digit);
  if (d < 0 || d > 9) return;
  click();
  typed_ += static_cast<char>('0' + d);
  showEntry();
  if (typed_.size() < 2) return;
  if (std::stoi(typed_) == correctAnswer()) pass();
  else fail();
}

void ParentalGate::OnClose() {
  click();
  close();
}

// A tap on the dim around the panel: going back while the ring shows, a
// wrong answer while the sum does (where a child's random taps mostly land).
void ParentalGate::OnBeside() {
  if (step_ == Step::Sum) fail();
  else if (step_ != Step::Done && request_.closable) close();
}

void ParentalGate::pass() { finish(true, "passed"); }

void ParentalGate::fail() {
  if (step_ == Step::Done) return;
  GateWait& w = world().system<GateWait>();
  w.seconds = std::max(retrySeconds, 0.f);
  w.until = world().clock().time() + w.seconds;
  if (request_.closable) {
    finish(false, "wrong answer");
    return;
  }
  // Nothing to go back to: the gate stays and waits.
  world().log().info("ParentalGate: wrong answer (" + request_.reason + ")");
  if (w.seconds > 0) showWait();
  else showHold();
}

void ParentalGate::close() { finish(false, "closed"); }

void ParentalGate::finish(bool passed, const char* how) {
  // Only the first result counts; a later answer or close finds Done and does nothing.
  if (step_ == Step::Done) return;
  step_ = Step::Done;
  world().log().info(std::string("ParentalGate: ") + how + " (" + request_.reason + ")");
  // The action and its owner are taken out of the members before the gate is destroyed, because
  // then() runs after that and must not depend on this object.
  auto then = std::move(then_);
  rt::Object* owner = owner_;
  world().destroy(object());
  if (passed && then && owner && !owner->isDestroyPending()) then();
}

}  // namespace game
