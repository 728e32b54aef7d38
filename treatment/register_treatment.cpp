/*
 * Adds the five animal views and the helper components used around them to the registry it is
 * given. No call uses the result of another, and the registry itself belongs to the caller.
 */
#include "core/game_types.h"
#include "treatment/applicator_listener.h"
#include "treatment/bunny_view.h"
#include "treatment/call_after.h"
#include "treatment/cat_view.h"
#include "treatment/dog_view.h"
#include "treatment/drag_events.h"
#include "treatment/panda_view.h"
#include "treatment/remove_after.h"
#include "treatment/tiger_view.h"

namespace game {

void registerTreatmentTypes(rt::TypeRegistry& reg) {
  reg.add<ApplicatorListener>();
  reg.add<CatView>();
  reg.add<DogView>();
  reg.add<DragEvents>();
  reg.add<CallAfter>();
  reg.add<PandaView>();
  reg.add<BunnyView>();
  reg.add<TigerView>();
  reg.add<RemoveAfter>();
}

}  // namespace game
