// The grown-up's privacy choice, made on the first start's consent panel and
// changed later from the main menu's privacy button (behind the gate). It is
// stored where the accept is: "PolicyLink" = 1 accepted (or the policy was
// visited), 2 declined, absent or 0 not asked yet. Declining keeps the game
// playable: no analytics event is queued or sent, and ads are requested as
// non-personalised.
//
// The setting "consent.decline" = "false" offers Accept alone, as before.
#pragma once

namespace rt {
class World;
}

namespace game {

inline constexpr const char* kConsentDeclineSetting = "consent.decline";
inline constexpr int kPolicyAccepted = 1;
inline constexpr int kPolicyDeclined = 2;

// Whether the consent offers Decline next to Accept.
bool declineOffered(rt::World& world);
// Whether the stored choice is a decline.
bool consentDeclined(rt::World& world);
// Stores the choice and writes the store to disk at once, so that a choice
// made is never lost.
void storePrivacyChoice(rt::World& world, bool accepted);

}  // namespace game
