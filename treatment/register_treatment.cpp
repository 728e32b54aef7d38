#include "core/game_types.h"

namespace game {

void registerTreatmentTypes(rt::TypeRegistry& reg) { (void)reg; }

}  // namespace game
