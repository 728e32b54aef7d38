#include "core/parental_gate.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/sound_manager.h"
#include "core/turn_device_notice.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(ParentalGate)
  RT_METHOD(OnAnswer)
  RT_METHOD(OnClose)
  RT_METHOD(pass)
  RT_METHOD(fail)
  RT_METHOD(close)
  RT_FIELD(holdSeconds)
  RT_FIELD(holdStep)
  RT_FIELD(holdButton)
  RT_FIELD(ring)
  RT_FIELD(sumStep)
  RT_FIELD(question)
  RT_FIELD(answers)
  RT_FIELD(closeButton)
RT_TYPE_END

namespace {
void click() {
  if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
}  // namespace

bool ParentalGate::enabled(rt::World& world) {
  auto* sys = world.findSystem<rt::SystemServices>();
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

std::string ParentalGate::numberWord(int n) {
  static const char* const kWords[] = {"zero",    "one",     "two",       "three",    "four",
                                       "five",    "six",     "seven",     "eight",    "nine",
                                       "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                       "fifteen", "sixteen", "seventeen", "eighteen", "nineteen",
                                       "twenty"};
  return n >= 0 && n <= 20 ? kWords[n] : std::to_string(n);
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
}

void ParentalGate::prepare() {
  step_ = Step::Hold;
  held_ = 0;
  if (holdStep) holdStep->setOn(true);
  if (sumStep) sumStep->setOn(false);
  if (ring) ring->setFillAmount(0);
}

void ParentalGate::everyFrame() {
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
  rt::Random& random = world().random();
  a_ = random.range(1, 10);
  b_ = random.range(1, 10);
  const int right = a_ + b_;
  // Two other sums close to the right one, all three different.
  std::vector<int> near;
  for (int d : {-3, -2, -1, 1, 2, 3})
    if (right + d >= 1) near.push_back(right + d);
  const int first = random.range(0, static_cast<int>(near.size()));
  const int wrong1 = near[static_cast<std::size_t>(first)];
  near.erase(near.begin() + first);
  const int wrong2 = near[static_cast<std::size_t>(random.range(0, static_cast<int>(near.size())))];
  const int at = random.range(0, 3);
  int others[2] = {wrong1, wrong2};
  for (int i = 0, k = 0; i < 3; ++i) choices_[i] = i == at ? right : others[k++];

  if (question) question->text = numberWord(a_) + " plus " + numberWord(b_);
  for (std::size_t i = 0; i < answers.size() && i < 3; ++i)
    if (rt::Object* o = answers[i])
      if (auto* t = o->findInChildren<rt::Text>()) t->text = std::to_string(choices_[i]);
  if (holdStep) holdStep->setOn(false);
  if (sumStep) sumStep->setOn(true);
}

void ParentalGate::OnAnswer(float index) {
  if (step_ != Step::Sum) return;
  click();
  if (answerAt(static_cast<int>(index)) == correctAnswer()) pass();
  else fail();
}

void ParentalGate::OnClose() {
  click();
  close();
}

void ParentalGate::pass() { finish(true, "passed"); }
void ParentalGate::fail() { finish(false, "wrong answer"); }
void ParentalGate::close() { finish(false, "closed"); }

void ParentalGate::finish(bool passed, const char* how) {
  if (step_ == Step::Done) return;
  step_ = Step::Done;
  world().log().info(std::string("ParentalGate: ") + how + " (" + request_.reason + ")");
  auto then = std::move(then_);
  rt::Object* owner = owner_;
  world().destroy(object());
  if (passed && then && owner && !owner->isDestroyPending()) then();
}

}  // namespace game
