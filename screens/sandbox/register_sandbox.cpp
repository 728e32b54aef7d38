/*
 * Adds the sandbox's tool and view types to the given registry.
 */
#include "core/game_types.h"
#include "screens/sandbox/sandbox_view.h"

namespace game {

void registerSandboxTypes(rt::TypeRegistry& reg) {
  reg.add<SandboxTool>();
  reg.add<SandboxView>();
}

}  // namespace game
