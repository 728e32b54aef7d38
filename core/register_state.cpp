#include "core/game_types.h"

namespace game {

void registerStateTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
