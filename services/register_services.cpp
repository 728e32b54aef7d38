#include "core/game_types.h"

namespace game {

void registerServicesTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
