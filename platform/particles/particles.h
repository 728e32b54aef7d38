// A small 2D particle emitter. Particles are child objects of the emitter
// with an image each (not hit-testable); the emitter moves, spins, scales
// and fades them itself every frame and destroys each at the end of its
// life. All randomness comes from the world's seeded source, so a replay
// with the same seed draws the same particles.
//
// Coordinates are the emitter's local ones (reference pixels, y up); an
// emitter placed without rotation or scale simulates in world space.
#pragma once

#include <vector>

#include "platform/scene/scene.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace rt {

class ParticleEmitter : public Component {
  RT_COMPONENT(ParticleEmitter)
 public:
  std::vector<SpriteRef> sprites;  // one is picked at random per particle
  int burst = 12;                  // particles emitted at once on play
  float duration = 0;              // seconds of steady emission after the burst
  float rate = 0;                  // particles per second while emitting steadily
  float lifetime = 1;              // seconds a particle lives ...
  float lifetimeSpread = 0;        // ... minus up to this many, at random
  float size = 64;                 // edge of a particle at scale 1, reference pixels
  float sizeSpread = 0;            // particles are up to this fraction smaller
  float radius = 0;                // particles start within this distance of the centre
  bool radial = false;             // fly away from the centre instead of along `direction`
  float direction = 90;            // degrees: 0 right, 90 up
  float spread = 360;              // full width of the cone of directions, degrees
  float speedMin = 100;            // reference pixels per second
  float speedMax = 300;
  float gravity = 0;               // downward pull in px/s^2 (negative lifts)
  float drag = 0;                  // fraction of the speed lost per second
  float spinMin = 0;               // degrees per second; the sign is kept
  float spinMax = 0;
  float startScale = 1;
  float endScale = 1;
  float startAlpha = 1;
  float endAlpha = 0;
  float fadeIn = 0;                // fraction of the life spent fading in from nothing
  float fadeOut = 0;               // fraction at the end of the life spent going from
                                   // startAlpha to endAlpha (0: the whole life)
  float twinkle = 0;               // flicker frequency in Hz (0: steady)
  Color color{1, 1, 1, 1};         // tint of every particle; alpha multiplies
  bool autoplay = true;
  int maxParticles = 200;          // never more alive at once

  // Starts (or restarts) emission: the burst now, then the steady part.
  void play();
  // Ends emission; living particles finish their lives.
  void stop();
  bool isEmitting() const { return emitting_; }
  std::size_t aliveCount() const { return particles_.size(); }

  void prepare() override;
  void everyFrame() override;

 private:
  struct Particle {
    ObjectId id;
    float age, life;
    Vec2 pos, vel;
    float angle, spin, sizeScale, phase;
  };
  void spawn();
  // Writes a particle's pose and look to its object; false when it is gone.
  bool apply(const Particle& p);

  std::vector<Particle> particles_;
  float elapsed_ = 0;
  float owed_ = 0;  // fractional particles carried to the next frame
  bool emitting_ = false;
};

}  // namespace rt
