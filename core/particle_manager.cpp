#include "core/particle_manager.h"

#include "core/sound_manager.h"
#include "platform/scene/journal.h"
#include "platform/scene/template.h"

namespace game {

RT_TYPE_BEGIN(ParticleManger)
  RT_FIELD(StarParticle)
  RT_FIELD(pointinParticle)
  RT_FIELD(trashParticle)
RT_TYPE_END

namespace {

struct Effect {
  const char* kind;       // journal value
  const char* field;      // the template field, for error messages
  double lifetime;        // seconds until the copy is destroyed
  bool sparkle;           // plays the sparkle cue first
};

constexpr Effect kPointing{"pointing", "pointinParticle", 2.0, true};
constexpr Effect kStar{"star", "StarParticle", 0.8, true};
constexpr Effect kTrash{"trash", "trashParticle", 1.5, false};

// Spawns a copy of `tpl` at the top level of the scene, at `obj`'s world
// position as it is now, unrotated. The copy belongs to nobody: it stays
// where it was put, outlives the view that asked for it and goes when its
// lifetime ends.
void spawn(ParticleManger& pm, const Effect& fx, const rt::TemplateRef& tpl, rt::Object* obj) {
  rt::World& world = pm.world();
  if (!obj) {
    world.log().error(std::string("ParticleManger: no object to show the ") + fx.kind +
                      " particle at");
    return;
  }
  if (tpl.empty()) {
    world.log().error(std::string("ParticleManger: ") + fx.field + " has no template");
    return;
  }
  if (fx.sparkle)
    if (SoundManager* sm = SoundManager::instance()) sm->PlaySparkleSound();
  const rt::Vec3 at = obj->worldPosition();
  rt::Object* copy = nullptr;
  try {
    copy = &world.instantiate(tpl.name, nullptr);
  } catch (const rt::TemplateError& e) {
    world.log().error(std::string("ParticleManger: ") + e.what());
    return;
  }
  copy->setWorldPosition(at);
  copy->setWorldEuler({0, 0, 0});
  world.destroy(*copy, fx.lifetime);
  world.system<rt::Journal>().add("particle", fx.kind);
}

}  // namespace

void ParticleManger::prepare() { claimInstance(*this); }

void ParticleManger::beforeFree() { releaseInstance(*this); }

void ParticleManger::showPointingParticle(rt::Object* obj) {
  spawn(*this, kPointing, pointinParticle, obj);
}

void ParticleManger::showStarParticle(rt::Object* obj) { spawn(*this, kStar, StarParticle, obj); }

void ParticleManger::showTrashParticle(rt::Object* obj) {
  spawn(*this, kTrash, trashParticle, obj);
}

void ParticleManger::MoveAction(rt::Object* obj, rt::Object* pos, float time, rt::Ease easetype) {
  if (!obj || !pos) return;
  const rt::Vec3 to = pos->worldPosition();
  rt::TweenArgs args;
  args.time = time;
  args.ease = easetype;
  args.loop = rt::LoopType::none;
  rt::tween::moveTo(*obj, to.x, to.y, args);
}

}  // namespace game
