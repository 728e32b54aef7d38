#include "core/game_types.h"
#include "services/exception_handler.h"

namespace game {

void registerServicesTypes(rt::TypeRegistry& reg) { reg.add<ExceptionHandler>(); }

}  // namespace game
