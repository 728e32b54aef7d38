// ParticleManger::MoveAction lives in its own file: nothing in the game
// calls it, so programs that never do need not link the tween service.
#include "core/particle_manager.h"

namespace game {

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
