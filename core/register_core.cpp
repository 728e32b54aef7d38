#include "core/game_types.h"

namespace game {

// Each group of core components registers itself from its own file.
void registerStateTypes(rt::TypeRegistry& reg);    // game state and navigation
void registerMotionTypes(rt::TypeRegistry& reg);   // idle animations
void registerEffectsTypes(rt::TypeRegistry& reg);  // sound and particle managers

void registerCoreTypes(rt::TypeRegistry& reg) {
  registerStateTypes(reg);
  registerMotionTypes(reg);
  registerEffectsTypes(reg);
}

}  // namespace game
