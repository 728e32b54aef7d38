/*
 * Emits short-lived pictures as child objects and animates them until they expire. play spawns the
 * burst and starts the steady emission, which everyFrame continues until `duration` is over. Each
 * Particle holds the motion state and the id of its object; apply turns that state into position,
 * angle, scale and colour. everyFrame moves the existing particles before spawning new ones, so a
 * new one is first aged in the next frame.
 */
#include "platform/particles/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui.h"

namespace rt {

namespace {
constexpr float kPi = 3.14159265358979f;
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

RT_TYPE_BEGIN(ParticleEmitter)
  RT_METHOD(play)
  RT_METHOD(stop)
  RT_FIELD(sprites)
  RT_FIELD(burst)
  RT_FIELD(duration)
  RT_FIELD(rate)
  RT_FIELD(lifetime)
  RT_FIELD(lifetimeSpread)
  RT_FIELD(size)
  RT_FIELD(sizeSpread)
  RT_FIELD(radius)
  RT_FIELD(radial)
  RT_FIELD(direction)
  RT_FIELD(spread)
  RT_FIELD(speedMin)
  RT_FIELD(speedMax)
  RT_FIELD(gravity)
  RT_FIELD(drag)
  RT_FIELD(spinMin)
  RT_FIELD(spinMax)
  RT_FIELD(startScale)
  RT_FIELD(endScale)
  RT_FIELD(startAlpha)
  RT_FIELD(endAlpha)
  RT_FIELD(fadeIn)
  RT_FIELD(fadeOut)
  RT_FIELD(twinkle)
  RT_FIELD(color)
  RT_FIELD(autoplay)
  RT_FIELD(maxParticles)
RT_TYPE_END

void ParticleEmitter::prepare() {
  if (autoplay) play();
}

// Calling it again restarts the emission, but particles still alive stay and count towards
// maxParticles. With a duration of 0 or less only the burst comes out.
void ParticleEmitter::play() {
  emitting_ = true;
  elapsed_ = 0;
  owed_ = 0;
  for (int i = 0; i < burst; ++i) spawn();
  if (duration <= 0) emitting_ = false;
}

// Particles already out live on to their end.
void ParticleEmitter::stop() { emitting_ = false; }

void ParticleEmitter::spawn() {
  // At the limit the particle is skipped, not put off until there is room.
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  Random& rnd = world().random();
  Particle p{};
  // The spread only shortens: lifetime 2 with spread 0.5 gives 1.5 to 2. The lower bound keeps the
  // division by p.life in apply away from zero.
  p.life = std::max(0.01f, lifetime - rnd.rangef(0, std::max(0.f, lifetimeSpread)));

  // Start point: uniform over a disc of `radius`.
  const float placeAngle = rnd.rangef(0, 2 * kPi);
  // The square root evens out the density, as area grows with the square of the distance: a draw
  // of 0.25 lands at half the radius, which encloses a quarter of the disc.
  const float dist = radius > 0 ? radius * std::sqrt(rnd.rangef(0, 1)) : 0.f;
  p.pos = {std::cos(placeAngle) * dist, std::sin(placeAngle) * dist};

  // `spread` is the full width of the cone, here and in the radial case: 30 gives -15 to +15
  // degrees.
  float heading = (direction + rnd.rangef(-spread / 2, spread / 2)) * kPi / 180;
  // Radial: away from the centre, `spread` degrees of jitter either way.
  if (radial) heading = placeAngle + rnd.rangef(-spread / 2, spread / 2) * kPi / 180;
  const float speed = rnd.rangef(std::min(speedMin, speedMax), std::max(speedMin, speedMax));
  p.vel = {std::cos(heading) * speed, std::sin(heading) * speed};

  p.angle = rnd.rangef(0, 360) * (spinMin != 0 || spinMax != 0 ? 1.f : 0.f);
  p.spin = rnd.rangef(spinMin, spinMax);
  if (rnd.range(0, 2) == 1) p.spin = -p.spin;
  // The cap of 0.95 leaves even the smallest particle 5% of its size.
  p.sizeScale = 1 - rnd.rangef(0, std::clamp(sizeSpread, 0.f, 0.95f));
  p.phase = rnd.rangef(0, 2 * kPi);

  Object& o = world().createObject("Particle", &object());
  o.setSize({size, size});
  o.setHasRect(true);
  auto& img = o.attach<Image>();
  img.touchable = false;
  if (!sprites.empty())
    img.sprite = sprites[static_cast<std::size_t>(rnd.range(0, static_cast<int>(sprites.size())))];
  // The id is kept rather than a pointer because the object may be destroyed from elsewhere; apply
  // looks it up afresh each time.
  p.id = o.id();
  particles_.push_back(p);
  // Sets the state for age 0 at once, so the object does not show unscaled at the centre first.
  apply(particles_.back());
}

// False means the object is gone or about to go, which tells everyFrame to forget the particle.
bool ParticleEmitter::apply(const Particle& p) {
  Object* o = world().findObjectById(p.id);
  if (!o || o->isDestroyPending()) return false;
  const float t = std::clamp(p.age / p.life, 0.f, 1.f);
  // fadeOut is the share of life spent fading: 0.25 holds startAlpha up to t = 0.75, and t = 0.875
  // is halfway to endAlpha. With 0 the change runs over the whole life.
  const float fadeFrom = fadeOut > 0 ? 1 - std::min(fadeOut, 1.f) : 0.f;
  float alpha = t <= fadeFrom ? startAlpha
                              : lerp(startAlpha, endAlpha, (t - fadeFrom) / (1 - fadeFrom));
  if (fadeIn > 0 && t < fadeIn) alpha *= t / fadeIn;
  float scale = lerp(startScale, endScale, t) * p.sizeScale;
  if (twinkle > 0) {
    // The wave runs from 0 to 1, `twinkle` times a second, so alpha swings between 45% and 100%
    // and scale between 70% and 100%. The random phase keeps particles out of step.
    const float wave = 0.5f + 0.5f * std::sin(2 * kPi * twinkle * p.age + p.phase);
    alpha *= 0.45f + 0.55f * wave;
    scale *= 0.7f + 0.3f * wave;
  }
  o->setLocalPosition({p.pos.x, p.pos.y, 0});
  o->setLocalEuler({0, 0, p.angle});
  o->setLocalScale({scale, scale, 1});
  if (auto* img = o->find<Image>())
    img->color = {color.r, color.g, color.b, std::clamp(color.a * alpha, 0.f, 1.f)};
  return true;
}

void ParticleEmitter::everyFrame() {
  const float dt = static_cast<float>(world().clock().deltaTime());

  // Age and move the living particles; the dead go at the end of the frame.
  for (auto it = particles_.begin(); it != particles_.end();) {
    Particle& p = *it;
    p.age += dt;
    bool alive = p.age < p.life;
    if (alive) {
      p.vel.y -= gravity * dt;
      // Held at 0 so that strong drag in a long frame stops the particle instead of reversing it.
      const float keep = std::max(0.f, 1 - drag * dt);
      p.vel = p.vel * keep;
      p.pos = p.pos + p.vel * dt;
      p.angle += p.spin * dt;
      alive = apply(p);
    } else if (Object* o = world().findObjectById(p.id)) {
      world().destroy(*o);
    }
    it = alive ? it + 1 : particles_.erase(it);
  }

  // Steady emission after the burst.
  if (emitting_) {
    // Only the part of the frame within the duration counts: with 0.02 s left, a frame of 0.05 s
    // emits for 0.02 s.
    const float run = std::min(dt, std::max(0.f, duration - elapsed_));
    elapsed_ += dt;
    owed_ += rate * run;
    // Fractions carry over: a rate of 30 at 60 frames a second owes 0.5 a frame and spawns on
    // every second one. The tolerance makes up for rounding in the sum.
    while (owed_ >= 1 - 1e-4f) {
      owed_ -= 1;
      spawn();
    }
    // Frame sums like 60 x 1/60 must count as the whole duration.
    if (elapsed_ >= duration - 1e-4f) emitting_ = false;
  }
}

}  // namespace rt
