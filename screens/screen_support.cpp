/*
 * Gives the front screens one place for reaching managers, opening outside pages and reading the
 * chosen patient. Page requests run from openConfiguredPage, which looks up the address, to
 * openPage, which hands the opening to the parental gate as a callback. The functions keep no
 * state of their own.
 */
#include "screens/screen_support.h"

#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "core/parental_gate.h"
#include "core/sound_manager.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game::screens {

void logDebug(const std::string& message) {
  if (GameManager* gm = GameManager::instance()) gm->LogDebug(message);
}

SoundManager* sound() { return SoundManager::instance(); }

NavigationManager* navigator(rt::World& world, std::string_view who) {
  NavigationManager* nav = NavigationManager::instance();
  if (!nav) world.log().error(std::string(who) + ": no NavigationManager is loaded");
  return nav;
}

void openPage(rt::Object& from, const std::string& url) {
  rt::World* world = &from.world();
  GateRequest request;
  request.reason = "opening " + url;
  // The callback may run later, so it holds the world and its own copy of the address, not a
  // reference to `from`.
  ParentalGate::ask(from, [world, url] { world->system<rt::SystemServices>().openURL(url); },
                    std::move(request));
}

void openConfiguredPage(rt::Object& from, const std::string& key) {
  rt::World& world = from.world();
  const std::string url = world.system<rt::SystemServices>().config(key);
  if (url.empty()) {
    world.log().warning("no page is configured under '" + key + "'");
    return;
  }
  openPage(from, url);
}

std::string urlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep both table indexes below within 0..15 for non-ASCII text: a space (0x20)
  // becomes %20, and the UTF-8 bytes C3 A9 become %C3%A9.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string marketLink(std::string_view bundleId) {
  return "market://details?id=" + urlEncode(bundleId);
}

int storedPatientIndex(rt::World& world) {
  const int index = world.system<rt::Preferences>().getInt(kAnimalSelectedKey, 0);
  // Callers index tables with the result, so it has to stay in range.
  if (index < 0 || index >= kPatientCount) {
    world.log().error("stored patient " + std::to_string(index) + " is not one of 0..4; the cat comes");
    return 0;
  }
  return index;
}

}  // namespace game::screens
