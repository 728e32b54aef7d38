// Which language a run starts in: --lang over the stored choice over the
// setting over the preferred tags over English, and the problems that stop
// the start (a forced code or a setting with no table).
#include <gtest/gtest.h>

#include "core/language_choice.h"
#include "platform/lang/languages.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "tests/game_world.h"

namespace {

class LanguageChoice : public game_test::GameWorld {};

TEST_F(LanguageChoice, TheFirstChoiceThatNamesATableWins) {
  const struct {
    const char* what;
    const char* forced;
    const char* stored;
    const char* setting;
    std::vector<std::string> preferred;
    const char* speaks;
  } cases[] = {
      {"nothing at all", "", "", "auto", {}, "en"},
      {"the locale", "", "", "auto", {"de_DE.UTF-8"}, "de"},
      {"a locale without a table", "", "", "auto", {"ja_JP.UTF-8"}, "en"},
      {"the second preferred tag", "", "", "", {"ja-JP", "pt-PT"}, "pt-BR"},
      {"the setting over the locale", "", "", "fr", {"de_DE"}, "fr"},
      {"the stored choice over the setting", "", "tr", "fr", {"de_DE"}, "tr"},
      {"a stored code with no table is passed over", "", "xx", "fr", {"de_DE"}, "fr"},
      {"--lang over all", "it", "tr", "fr", {"de_DE"}, "it"},
  };
  // The rows climb through the order of precedence, each adding a stronger choice. A tag need not
  // match a table exactly: "de_DE.UTF-8" finds de, and "pt-PT" finds pt-BR.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row keeps a language stored by one row from deciding the next.
    newWorld();
    // An empty entry means the key is never written, not that an empty text is stored.
    if (*c.stored) world->system<rt::Preferences>().setString(game::kLanguageKey, c.stored);
    world->system<rt::SystemServices>().setConfig(game::kLanguageSetting, c.setting);
    // An empty return value means there is no problem and the start may go on.
    EXPECT_EQ(game::chooseStartLanguage(*world, {c.forced, c.preferred}), "");
    EXPECT_EQ(world->system<rt::Languages>().current(), c.speaks);
    EXPECT_EQ(world->system<rt::Preferences>().getString(game::kLanguageKey), c.stored) << "starting stores nothing";
  }
}

TEST_F(LanguageChoice, AForcedCodeOrASettingWithNoTableStopsTheStart) {
  // Unlike a stored code with no table, which is passed over, a forced one gives a message that
  // lists the codes there are.
  EXPECT_EQ(game::chooseStartLanguage(*world, {"xx", {}}),
            "--lang xx: no language of that code (there are de, en, es, fr, it, pl, pt-BR, tr)");
  world->system<rt::SystemServices>().setConfig(game::kLanguageSetting, "klingon");
  // The forced code is empty here, so the choice gets as far as the setting.
  EXPECT_EQ(game::chooseStartLanguage(*world, {"", {}}),
            "setting language = \"klingon\": no language of that code (there are de, en, es, fr, it, pl, pt-BR, tr, "
            "or \"auto\")");
}

TEST_F(LanguageChoice, AGrownUpsChoiceSpeaksAtOnceAndIsStored) {
  game::storeLanguageChoice(*world, "pl");
  EXPECT_EQ(world->system<rt::Languages>().current(), "pl");
  EXPECT_EQ(world->system<rt::Preferences>().getString(game::kLanguageKey), "pl");
  // The code must be checked before either effect, so the spoken language and the stored one both
  // stay "pl" and cannot drift apart.
  game::storeLanguageChoice(*world, "xx");
  EXPECT_EQ(world->system<rt::Languages>().current(), "pl") << "a code with no table changes nothing";
  EXPECT_EQ(world->system<rt::Preferences>().getString(game::kLanguageKey), "pl");
}

}  // namespace
