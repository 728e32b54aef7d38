#include "core/game_types.h"

namespace game {

void registerAdsTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
