#include "core/game_types.h"

namespace game {

void registerMotionTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
