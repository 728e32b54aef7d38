#include "core/game_types.h"

namespace game {

void registerScreensTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
