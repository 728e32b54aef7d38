#include "core/game_types.h"

namespace game {

void registerEffectsTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
