/*
 * Decides which language table is active and logs where the choice came from. At start the order
 * is the forced code, the stored choice, the setting, the preferred locales and last the reference
 * language. Applying a setting while running reuses the same helpers, but there an explicit value
 * goes ahead of the stored choice. Only storeLanguageChoice writes the preference, so a forced or
 * configured language lasts no longer than its source.
 */
#include "core/language_choice.h"

#include "platform/lang/languages.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

namespace {

// The stored choice when it names a table, else "".
std::string storedLanguage(rt::World& world, std::string& why) {
  // `why` is written only on success, so an empty result leaves the caller's text alone. A stored
  // code without a table is logged and then treated like no choice at all.
  rt::Languages& languages = world.system<rt::Languages>();
  const std::string stored = world.system<rt::Preferences>().getString(kLanguageKey);
  if (!stored.empty()) {
    if (languages.has(stored)) {
      why = "the stored choice";
      return stored;
    }
    world.log().warning("language: the stored choice '" + stored + "' has no table (there are " +
                        languages.codeList() + "); passed over");
  }
  return {};
}

// The first preferred tag's table, else English.
std::string fromPreferred(rt::World& world, const std::vector<std::string>& preferred, std::string& why) {
  rt::Languages& languages = world.system<rt::Languages>();
  if (std::string code = rt::pickLanguage(preferred, languages.codes()); !code.empty()) {
    // Names the first tag even when a later one matched: for "xx" then "de" the log reads "the
    // locale (xx, ...)".
    why = "the locale (" + preferred.front() + (preferred.size() > 1 ? ", ..." : "") + ")";
    return code;
  }
  why = "the default";
  return rt::kReferenceLanguage;
}

}  // namespace

// Returns an empty string on success, otherwise the message to report; on an error the active
// language has not been touched.
std::string chooseStartLanguage(rt::World& world, const LanguageStart& start) {
  rt::Languages& languages = world.system<rt::Languages>();
  std::string code, why;
  if (!start.forced.empty()) {
    if (!languages.has(start.forced))
      return "--lang " + start.forced + ": no language of that code (there are " + languages.codeList() + ")";
    code = start.forced;
    why = "--lang";
  }
  if (code.empty()) code = storedLanguage(world, why);
  if (code.empty()) {
    const std::string setting = world.system<rt::SystemServices>().config(kLanguageSetting, "auto");
    if (!setting.empty() && setting != "auto") {
      // Stricter than with a stored choice: an unknown code in the setting ends the choice with an
      // error instead of falling through to the locale.
      if (!languages.has(setting))
        return std::string("setting ") + kLanguageSetting + " = \"" + setting +
               "\": no language of that code (there are " + languages.codeList() + ", or \"auto\")";
      code = setting;
      why = std::string("the setting ") + kLanguageSetting;
    }
  }
  if (code.empty()) code = fromPreferred(world, start.preferred, why);
  languages.choose(code);
  world.log().info("language " + code + ", from " + why);
  return {};
}

void storeLanguageChoice(rt::World& world, const std::string& code) {
  // Choosing comes first because it also tests the code: a code without a table leaves the earlier
  // stored choice in place.
  if (!world.system<rt::Languages>().choose(code)) {
    world.log().error("language: no table for '" + code + "'; the choice is not stored");
    return;
  }
  auto& prefs = world.system<rt::Preferences>();
  prefs.setString(kLanguageKey, code);
  prefs.save();
  world.log().info("language " + code + " chosen and stored");
}

bool applyLanguageSetting(rt::World& world, const std::string& value, const std::vector<std::string>& preferred) {
  rt::Languages& languages = world.system<rt::Languages>();
  std::string code = value, why = std::string("the setting ") + kLanguageSetting;
  if (value.empty() || value == "auto") {
    // "auto" or an empty value goes back to the player's stored choice, then to the locale, as at
    // start.
    code = storedLanguage(world, why);
    if (code.empty()) code = fromPreferred(world, preferred, why);
  }
  // An explicit value is not checked beforehand; a failed choose() is what reports it, and the
  // caller gets false.
  if (!languages.choose(code)) {
    world.log().error(std::string("setting ") + kLanguageSetting + " = \"" + value +
                      "\": no language of that code (there are " + languages.codeList() + ", or \"auto\")");
    return false;
  }
  world.log().info("language " + code + ", from " + why);
  return true;
}

}  // namespace game
