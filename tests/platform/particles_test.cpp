// The particle emitter: its burst and steady emission, particles that move,
// fade and go at the end of their lives, and replays that draw the same.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/particles/particles.h"
#include "platform/ui/ui.h"

namespace {

constexpr double kDt = 1.0 / 60;

void run(rt::World& w, double seconds) {
  // Rounds to the nearest frame: 0.55 s is 33 frames, and plain truncation could lose one when the
  // division lands just below 33.
  const int frames = static_cast<int>(seconds / kDt + 0.5);
  for (int i = 0; i < frames; ++i) w.step(kDt, kDt);
}

// Clears the default burst and steps once, so the tests' exact counts start from no particles. The
// sprites are set afterwards and show from the next play() on.
rt::ParticleEmitter& makeEmitter(rt::World& w) {
  auto& o = w.createObject("Fx");
  auto& e = o.attach<rt::ParticleEmitter>();  // woke already: played its default burst
  for (rt::Object* c : o.children()) w.destroy(*c);
  w.step(kDt, kDt);
  e.sprites = {{"star"}, {"sparkles"}};
  return e;
}

TEST(ParticleEmitter, BurstThenSteadyEmissionAndEveryParticleGoesAtItsEnd) {
  rt::World w;
  rt::ParticleEmitter& e = makeEmitter(w);
  e.burst = 5;
  e.duration = 1.0f;
  e.rate = 12;
  e.lifetime = 0.5f;
  e.play();
  rt::Object& fx = e.object();
  ASSERT_EQ(fx.childCount(), 5u) << "the burst is out at once";
  for (rt::Object* p : fx.children()) {
    auto* img = p->find<rt::Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_FALSE(img->touchable);
    EXPECT_TRUE(img->sprite.name == "star" || img->sprite.name == "sparkles");
  }
  // Particles live half a second, so the early ones are gone before the second is over. Collecting
  // ids after every step counts all 17, which no single look at the children could.
  std::set<rt::ObjectId> seen;
  for (rt::Object* c : fx.children()) seen.insert(c->id());
  for (int i = 0; i < 60; ++i) {  // one second of steady emission
    w.step(kDt, kDt);
    for (rt::Object* c : fx.children()) seen.insert(c->id());
  }
  EXPECT_FALSE(e.isEmitting());
  // Half a second of life at twelve a second leaves about six alive; four allows for the stepping.
  EXPECT_GE(e.aliveCount(), 4u);
  run(w, 0.55);
  EXPECT_EQ(e.aliveCount(), 0u);
  EXPECT_EQ(fx.childCount(), 0u) << "dead particles are destroyed, not hidden";
  EXPECT_EQ(seen.size(), 5u + 12u) << "twelve a second after the burst";
}

TEST(ParticleEmitter, ParticlesMoveFallSpinAndFade) {
  rt::World w;
  rt::ParticleEmitter& e = makeEmitter(w);
  e.burst = 1;
  e.lifetime = 1;
  e.direction = 0;
  e.spread = 0;
  // Equal minimum and maximum, with no spread, take chance out of the motion, so the values below
  // can be worked out by hand.
  e.speedMin = e.speedMax = 200;
  e.gravity = 400;
  e.spinMin = e.spinMax = 90;
  e.startScale = 1;
  e.endScale = 0.5f;
  e.startAlpha = 1;
  e.endAlpha = 0;
  e.color = {1, 0.8f, 0.2f, 1};
  e.play();
  rt::Object* p = e.object().child(0);
  const float angle0 = p->localEuler().z;
  run(w, 0.5);
  // 200 px/s for 0.5 s is 100 px; the tolerances here allow for movement in steps.
  EXPECT_NEAR(p->localPosition().x, 100, 4);
  EXPECT_NEAR(p->localPosition().y, -0.5 * 400 * 0.25, 6) << "gravity pulls down";
  // 90 degrees a second for half a second is 45. Only the amount is checked, not the way it turns.
  EXPECT_NEAR(std::fabs(p->localEuler().z - angle0), 45, 3);
  // Half of its life is over: halfway from 1 to 0.5 is 0.75, and alpha is halfway from 1 to 0.
  EXPECT_NEAR(p->localScale().x, 0.75f, 0.02f);
  auto* img = p->find<rt::Image>();
  EXPECT_NEAR(img->color.a, 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(img->color.g, 0.8f) << "tinted with the emitter's colour";
}

TEST(ParticleEmitter, SameSeedDrawsTheSameParticlesAndTheCapHolds) {
  auto positions = [](std::uint64_t seed) {
    rt::World w;
    // Seeded before the emitter is made, because its default burst may draw random numbers too.
    w.random().reseed(seed);
    rt::ParticleEmitter& e = makeEmitter(w);
    // Far more than the cap of 40, so the burst alone has to be cut short.
    e.burst = 500;
    e.maxParticles = 40;
    e.radius = 50;
    e.play();
    run(w, 0.2);
    std::vector<float> xs;
    for (rt::Object* c : e.object().children()) xs.push_back(c->localPosition().x);
    return xs;
  };
  const auto a = positions(7), b = positions(7), c = positions(8);
  EXPECT_EQ(a.size(), 40u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
