#include "core/game_types.h"
#include "services/analytics_events.h"
#include "services/screenshot_share.h"

namespace game {

void registerServicesTypes(rt::TypeRegistry& reg) {
  reg.add<StartGameAnalytics>();
  reg.add<GAEventCaller>();
  reg.add<UniversalAnalytics>();
  reg.add<ScreenShotShare>();
}

}  // namespace game
