#include "core/game_types.h"

namespace game {

void registerCoreTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
