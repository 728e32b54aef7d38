// Which language the game speaks: a grown-up's choice on the main menu's
// flag panel (kept in the save), the setting "language", the desktop's or
// the browser's language, else English. For one run, `--lang` wins over
// all of them (docs/languages.md).
#pragma once

#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace game {

inline constexpr const char* kLanguageKey = "Language";       // the stored choice (a code)
inline constexpr const char* kLanguageSetting = "language";  // a code, or "auto"

struct LanguageStart {
  std::string forced;                  // --lang: for this run only; "" none
  std::vector<std::string> preferred;  // the desktop's or browser's tags, best first
};

// Chooses the language a run starts in: forced > stored choice > the
// setting (unless "auto" or empty) > the first preferred tag with a table
// > English. Returns "" or one line on a forced code or a setting with no
// table, listing the codes there are; a stored code with no table (a table
// taken out since) is passed over with a warning.
std::string chooseStartLanguage(rt::World& world, const LanguageStart& start);

// A grown-up's choice: spoken at once, stored and written to disk at once.
void storeLanguageChoice(rt::World& world, const std::string& code);

// The setting changed during a run (a script's `setting language de`): a
// code switches at once, "auto" goes back to the stored choice or the
// preferred tags. False for a code with no table (nothing changes).
bool applyLanguageSetting(rt::World& world, const std::string& value, const std::vector<std::string>& preferred);

}  // namespace game
