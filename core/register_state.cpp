/*
 * Adds the game manager, navigation manager and parental gate to the registry for
 * registerCoreTypes.
 */
#include "core/game_manager.h"
#include "core/game_types.h"
#include "core/navigation_manager.h"
#include "core/parental_gate.h"

namespace game {

void registerStateTypes(rt::TypeRegistry& reg) {
  reg.add<GameManager>();
  reg.add<NavigationManager>();
  reg.add<ParentalGate>();
}

}  // namespace game
