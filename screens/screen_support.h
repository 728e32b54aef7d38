// What the front screens share: the debug log of GameManager, the sound
// cues, the navigator, the configured pages and the stored patient.
#pragma once

#include <string>
#include <string_view>

#include "core/game_scene.h"
#include "platform/scene/world.h"

namespace game {

class SoundManager;
class NavigationManager;

namespace screens {

// Keys of config/settings.json for the pages the front screens open.
inline constexpr const char* kPrivacyPolicyPage = "pages.privacyPolicy";
inline constexpr const char* kDeveloperPage = "pages.developer";
inline constexpr const char* kGameAPage = "pages.gameA";
inline constexpr const char* kGameBPage = "pages.gameB";
inline constexpr const char* kPublisherPagePrefix = "pages.publisherPrivacy.";
inline constexpr const char* kPackageId = "app.packageId";

// GameManager::LogDebug when there is a GameManager; otherwise nothing.
void logDebug(const std::string& message);
// The sound manager, or null (no cue is heard then).
SoundManager* sound();
// The navigator; logs an error naming `who` when there is none.
NavigationManager* navigator(rt::World& world, std::string_view who);

// Opens a page outside the game once a grown-up has passed the parental
// gate (at once when the gate is switched off). `from` is the object that
// asks: the gate shows over its view, and nothing opens if it is gone.
void openPage(rt::Object& from, const std::string& url);
// Opens the page configured under `key` the same way; an unconfigured key
// is a warning (and no gate shows).
void openConfiguredPage(rt::Object& from, const std::string& key);
// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~
std::string urlEncode(std::string_view text);
// The store app's details link for a bundle id.
std::string marketLink(std::string_view bundleId);

// The patient stored under "AnimalSelected" (0 cat ... 4 panda; absent
// reads 0). A value outside 0..4, which only a hand-edited store can hold,
// is logged and read as 0 so that some patient always arrives.
int storedPatientIndex(rt::World& world);
inline constexpr int kPatientCount = 5;

}  // namespace screens
}  // namespace game
