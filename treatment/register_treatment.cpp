#include "core/game_types.h"
#include "treatment/applicator_listener.h"
#include "treatment/bunny_view.h"
#include "treatment/cat_view.h"
#include "treatment/drag_relay.h"

namespace game {

void registerTreatmentTypes(rt::TypeRegistry& reg) {
  reg.add<ApplicatorListener>();
  reg.add<CatView>();
  reg.add<BunnyView>();
  reg.add<DragRelay>();
}

}  // namespace game
