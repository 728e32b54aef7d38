/*
 * Reads and writes the stored consent answer, and the setting that can take the Decline option
 * away.
 */
#include "core/privacy_choice.h"

#include <string>

#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

namespace {
constexpr const char* kPolicyKey = "PolicyLink";
}

bool declineOffered(rt::World& world) {
  auto* sys = world.findSystem<rt::SystemServices>();
  return !sys || sys->config(kConsentDeclineSetting, "true") != "false";
}

bool consentDeclined(rt::World& world) {
  // With no preferences system or nothing stored this is false, as the default 0 differs from
  // kPolicyDeclined: a player not asked yet has not declined.
  auto* prefs = world.findSystem<rt::Preferences>();
  return prefs && prefs->getInt(kPolicyKey, 0) == kPolicyDeclined;
}

void storePrivacyChoice(rt::World& world, bool accepted) {
  auto& prefs = world.system<rt::Preferences>();
  prefs.setInt(kPolicyKey, accepted ? kPolicyAccepted : kPolicyDeclined);
  prefs.save();
  world.log().info(std::string("privacy: ") + (accepted ? "accepted" : "declined") +
                   (accepted ? "" : "; no analytics, ads not personalised"));
}

}  // namespace game
