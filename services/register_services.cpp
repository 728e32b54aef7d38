/*
 * Adds the types of the services layer to the registry it is given, and keeps no state of its own.
 */
#include "core/game_types.h"
#include "services/analytics_events.h"
#include "services/exception_handler.h"
#include "services/screenshot_share.h"
#include "services/send_notification.h"

namespace game {

void registerServicesTypes(rt::TypeRegistry& reg) {
  reg.add<ExceptionHandler>();
  reg.add<StartGameAnalytics>();
  reg.add<GAEventCaller>();
  reg.add<UniversalAnalytics>();
  reg.add<ScreenShotShare>();
  reg.add<SendGNotification>();
}

}  // namespace game
