#include "core/game_types.h"
#include "treatment/applicator_listener.h"

namespace game {

void registerTreatmentTypes(rt::TypeRegistry& reg) {
  reg.add<ApplicatorListener>();
}

}  // namespace game
