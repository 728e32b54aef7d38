// The language tables: what a table must hold to load (the fixtures of
// tests/lang, which the build's check refuses too), filling placeholders,
// the switch that shows every keyed text at once, and which language a
// list of preferred tags or the locale gives.
#include <gtest/gtest.h>

#include <map>

#include "platform/lang/languages.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace {

// Ends in a slash because the tests append a bare folder name to it: "good" becomes
// .../tests/lang/good. It starts from the source folder, so the folder the tests run in does not
// matter.
const std::string kFixtures = std::string(TEST_SOURCE_DIR) + "/tests/lang/";

TEST(LanguageTables, ABrokenTableIsRefusedNamingTheFileAndTheKey) {
  // Each fixture names a folder under tests/lang; says is the part of the message that must name
  // the key and what is wrong with it.
  const struct {
    const char* fixture;
    const char* says;
  } cases[] = {
      {"missing-key", "texts.gate.title is missing (en.json has it)"},
      {"unknown-key", "texts.gate.colour is not a key of en.json"},
      {"placeholder", "texts.gate.wait has the placeholder {minutes}, which en.json's entry does not"},
      {"numbers", "numbers must be a list of exactly 100 number words, zero to ninety-nine (it has 99)"},
      {"missing-line", "lines.card-cat is missing (en.json has it)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    rt::World w;
    rt::Languages& languages = w.system<rt::Languages>();
    const std::string problem = languages.loadFolder(kFixtures + c.fixture);
    // The place and the reason are looked for separately, so the line number itself stays open. In
    // each of these folders the table at fault has to be xx.json.
    EXPECT_NE(problem.find(kFixtures + c.fixture + "/xx.json: line "), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_FALSE(languages.loaded()) << "nothing of a refused folder is kept";
  }
}

TEST(LanguageTables, AGoodTableLoadsBesideTheReference) {
  rt::World w;
  rt::Languages& languages = w.system<rt::Languages>();
  ASSERT_EQ(languages.loadFolder(kFixtures + "good"), "");
  EXPECT_EQ(languages.codes(), (std::vector<std::string>{"en", "xx"}));
  // Nothing has been chosen yet: loading a second table leaves English as the current language.
  EXPECT_EQ(languages.current(), "en");
  EXPECT_EQ(languages.table("xx")->name, "Xish");
  EXPECT_EQ(languages.table("xx")->flag, "flag-xx");
  EXPECT_EQ(languages.table("xx")->voice.name, "de+f3");
}

// Every table the game ships passes the same checks, English included.
TEST(LanguageTables, TheShippedTablesLoad) {
  rt::World w;
  rt::Languages& languages = w.system<rt::Languages>();
  ASSERT_EQ(languages.loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/lang"), "");
  EXPECT_EQ(languages.codes().front(), "en");
  EXPECT_EQ(languages.text("toast.noNetwork"), "No, Network Available") << "English keeps its words as they were";
  // Words are looked up by their place in the list, which starts at zero, so 46 is the
  // forty-seventh entry.
  EXPECT_EQ(languages.number(46), "forty-six");
}

TEST(LanguageTables, WhatIsNotATableIsRefused) {
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"not JSON", "{", "not valid JSON"},
      {"a list", "[1]", "expected a JSON object"},
      {"an unknown part", R"({"language": "en", "colour": 1})", "colour is not a part of a language table"},
      {"another code", R"({"language": "de", "name": "D", "flag": "f", "voice": {"name": "de", "speed": 140, "pitch": 50},
                           "texts": {"a": "b"}, "numbers": [], "lines": {"a": "b"}})",
       "numbers must be a list of exactly 100"},
      {"a voice too fast", R"({"language": "en", "name": "E", "flag": "f", "voice": {"name": "en", "speed": 9000, "pitch": 50}})",
       "voice.speed must be a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::LanguageTable t;
    // The text is handed over directly, and the file name is what the message must open with:
    // rfind from position 0 matches only at the very start.
    const std::string problem = rt::readLanguageTable("lang/en.json", c.text, t);
    EXPECT_EQ(problem.rfind("lang/en.json: ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
}

// Builds a table in memory, past the checks a file goes through. Each number word is the code and
// its index, such as "en7", so a result shows both which table and which entry it came from. The
// list has the 100 entries that a loaded table must have.
rt::LanguageTable table(const std::string& code, std::map<std::string, std::string> texts) {
  rt::LanguageTable t;
  t.code = code;
  t.name = code;
  t.flag = "flag-" + code;
  t.texts = std::move(texts);
  for (int i = 0; i < 100; ++i) t.numbers.push_back(code + std::to_string(i));
  return t;
}

TEST(Languages, FormatFillsEachPlaceholderAndLeavesOthersAsTheyAre) {
  rt::World w;
  rt::Languages& languages = w.system<rt::Languages>();
  // The entry "odd" gathers the edge cases: a placeholder used twice, one that is given no value,
  // and a brace that never closes. With a = "x" only the first two are replaced, which gives "xx
  // {c} {".
  languages.add(table("en", {{"gate.sum", "{a} plus {b}"}, {"odd", "{a}{a} {c} {"}}));
  EXPECT_EQ(languages.format("gate.sum", {{"a", "forty-six"}, {"b", "twelve"}}), "forty-six plus twelve");
  EXPECT_EQ(languages.format("odd", {{"a", "x"}}), "xx {c} {") << "a placeholder without a value stays";
  EXPECT_EQ(languages.number(7), "en7");
  // The words cover 0 to 99; 100 and -1 lie just outside either end and come back as digits, not
  // as an error.
  EXPECT_EQ(languages.number(100), "100");
  EXPECT_EQ(languages.number(-1), "-1");
  // A key without a text gives back the key itself, so the gap shows on screen, and the log names
  // it too.
  EXPECT_EQ(languages.text("no.such.key"), "no.such.key");
  EXPECT_TRUE(w.log().contains("no text for the key 'no.such.key'"));
}

// A listener of its own, as a game component that fills in a text by code.
class Counter : public rt::Component, public rt::LanguageListener {
  RT_COMPONENT(Counter)
 public:
  // Counts calls instead of setting a flag, so that being told twice for one change would show.
  // The test only attaches the component; it makes no separate call to sign it up as a listener.
  int heard = 0;
  void languageChanged() override { ++heard; }
};

RT_TYPE_BEGIN(Counter)
RT_TYPE_END

TEST(Languages, ChoosingShowsEveryKeyedTextAtOnceSwitchedOffOrNot) {
  rt::World w;
  rt::Languages& languages = w.system<rt::Languages>();
  languages.add(table("en", {{"gate.wait", "Try again in {seconds} s"}, {"gate.title", "For grown-ups"}}));
  languages.add(table("de", {{"gate.wait", "Noch {seconds} s"}, {"gate.title", "Für Große"}}));
  std::vector<std::string> told;
  languages.onChange([&](const std::string& code) { told.push_back(code); });

  rt::Object& shown = w.createObject("shown");
  rt::Text& title = shown.attach<rt::Text>();
  title.setKey("gate.title");
  rt::Object& hidden = w.createObject("hidden");
  // Switched off before the text is attached and keyed, so both the first fill and the later
  // change of language reach an object that is off.
  hidden.setOn(false);
  rt::Text& wait = hidden.attach<rt::Text>();
  // The values have to stay with the key: after the switch nobody passes "7" again, yet the German
  // pattern must give "Noch 7 s".
  wait.setKey("gate.wait", {{"seconds", "7"}});
  rt::Text& plain = w.createObject("plain", &shown).attach<rt::Text>();
  plain.setText("5 _");
  Counter& counter = shown.attach<Counter>();
  EXPECT_EQ(title.text, "For grown-ups");
  EXPECT_EQ(wait.text, "Try again in 7 s");

  ASSERT_TRUE(languages.choose("de"));
  EXPECT_EQ(title.text, "Für Große");
  EXPECT_EQ(wait.text, "Noch 7 s") << "a switched-off text is right when it is switched on";
  EXPECT_EQ(plain.text, "5 _") << "words without a key stay";
  EXPECT_EQ(counter.heard, 1);
  EXPECT_EQ(told, (std::vector<std::string>{"de"}));

  EXPECT_TRUE(languages.choose("de"));
  EXPECT_EQ(counter.heard, 1) << "choosing the current language again changes nothing";
  // A code without a table returns false and leaves the current language alone, whereas choosing
  // the current one again returns true.
  EXPECT_FALSE(languages.choose("fr"));
  EXPECT_EQ(languages.current(), "de");
  // The list is in order of code, not in the order of adding: "en" was added first.
  EXPECT_EQ(languages.codeList(), "de, en");
}

TEST(Languages, APreferredTagFindsItsTable) {
  // Portuguese is here only with a region, so "pt" and "pt-PT" must both settle for "pt-BR".
  const std::vector<std::string> available{"en", "de", "es", "fr", "it", "pl", "pt-BR", "tr"};
  // Letter case, "_" or "-", and whatever follows "." or "@" make no difference:
  // "tr_TR.UTF-8@euro" gives "tr". Preferences are tried in order, so "zh_CN", which has no table,
  // gives way to "fr-CA" and that to "fr". "C" and "POSIX" name no language and give an empty
  // result.
  const struct {
    std::vector<std::string> preferred;
    const char* gives;
  } cases[] = {
      {{"de_DE.UTF-8"}, "de"},
      {{"de-AT"}, "de"},
      {{"pt_BR"}, "pt-BR"},
      {{"pt"}, "pt-BR"},
      {{"pt-PT"}, "pt-BR"},
      {{"PT-br"}, "pt-BR"},
      {{"tr_TR.UTF-8@euro"}, "tr"},
      {{"C"}, ""},
      {{"POSIX"}, ""},
      {{"C.UTF-8"}, ""},
      {{"zh_CN"}, ""},
      {{"zh_CN", "fr-CA"}, "fr"},
      {{}, ""},
      {{""}, ""},
  };
  for (const auto& c : cases) {
    // front() must not be called on an empty list, and one of the cases is just that.
    SCOPED_TRACE(c.preferred.empty() ? "(none)" : c.preferred.front());
    EXPECT_EQ(rt::pickLanguage(c.preferred, available), c.gives);
  }
}

TEST(Languages, TheLocaleIsTheFirstOfLcAllLcMessagesAndLangThatIsSet) {
  using Env = std::map<std::string, std::string>;
  // An empty LC_ALL counts as not set and the search goes on to LANG. An LC_ALL of "C" is set: it
  // ends the search with no language, even though LANG says German.
  const struct {
    Env env;
    const char* gives;
  } cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, "fr_FR"},
      {{{"LC_ALL", "it_IT"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, "it_IT"},
      {{{"LC_ALL", ""}, {"LANG", "pl_PL"}}, "pl_PL"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // The lookup is passed in, so the cases never touch the real environment. Like getenv it
    // returns null for a name that is not set; the pointers stay valid because the map outlives
    // the call.
    const std::string tag = rt::localeTag([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(tag, c.gives);
  }
}

}  // namespace
