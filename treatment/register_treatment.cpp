#include "core/game_types.h"
#include "treatment/applicator_listener.h"
#include "treatment/cat_view.h"
#include "treatment/remove_after.h"
#include "treatment/tiger_view.h"

namespace game {

void registerTreatmentTypes(rt::TypeRegistry& reg) {
  reg.add<ApplicatorListener>();
  reg.add<CatView>();
  reg.add<TigerView>();
  reg.add<RemoveAfter>();
}

}  // namespace game
