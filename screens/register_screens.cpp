/*
 * Adds the component types of the front screens to the registry handed in, one call per type. A
 * new component of these screens needs its own line here besides its type block.
 */
#include "core/game_types.h"
#include "screens/audio_switch.h"
#include "screens/gdpr_consent.h"
#include "screens/language_panel.h"
#include "screens/main_view.h"
#include "screens/privacy_panel.h"
#include "screens/reception_view.h"
#include "screens/reward_sticker.h"
#include "screens/splash_script.h"

namespace game {

void registerScreensTypes(rt::TypeRegistry& reg) {
  reg.add<SplashScript>();
  reg.add<GDPRConsent>();
  reg.add<MainView>();
  reg.add<RateUs>();
  reg.add<PrivacyPanel>();
  reg.add<LanguagePanel>();
  reg.add<LanguageFlag>();
  reg.add<ReceptionView>();
  reg.add<RewardSticker>();
  reg.add<AudioSwitch>();
}

}  // namespace game
