// Spawns the three short particle effects at an object's world position,
// at the top level of the scene, each removing itself after its lifetime.
// Every spawn is written to the world's journal ("particle": "pointing",
// "star" or "trash").
#pragma once

#include "core/singleton.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

class ParticleManger : public rt::Component, public Singleton<ParticleManger> {
  RT_COMPONENT(ParticleManger)
 public:
  rt::TemplateRef StarParticle;
  rt::TemplateRef pointinParticle;
  rt::TemplateRef trashParticle;

  void showPointingParticle(rt::Object* obj);  // sparkle cue, 2 s
  void showStarParticle(rt::Object* obj);      // sparkle cue, 0.8 s
  void showTrashParticle(rt::Object* obj);     // silent, 1.5 s
  void MoveAction(rt::Object* obj, rt::Object* pos, float time, rt::Ease easetype);

  void prepare() override;
  void beforeFree() override;
};

}  // namespace game
