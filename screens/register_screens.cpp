#include "core/game_types.h"
#include "screens/placeholder_view.h"

namespace game {

void registerScreensTypes(rt::TypeRegistry& reg) {
  reg.add<PlaceholderView>();
}

}  // namespace game
