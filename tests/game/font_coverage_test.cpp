// The font the game draws with has a letter for every character of every
// text, number word and spoken line of every language table it ships (a
// character it lacks would be drawn as an empty box).
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/lang/languages.h"
#include "platform/render/text_fit.h"
#include "platform/scene/world.h"
#include "tests/game/game_font.h"

namespace {

using rt::render_detail::decodeUtf8;
using rt::render_detail::OpenFont;

// "U+015B 'ś'".
std::string codePoint(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xc0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xe0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    utf8 += static_cast<char>(0xf0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  }
  return std::string(hex) + " '" + utf8 + "'";
}

// Every entry of a table, by what names it: "texts.popup.bugs",
// "numbers.46", "lines.card-cat".
std::map<std::string, std::string> entries(const rt::LanguageTable& t) {
  std::map<std::string, std::string> all;
  for (const auto& [key, text] : t.texts) all["texts." + key] = text;
  for (std::size_t i = 0; i < t.numbers.size(); ++i) all["numbers." + std::to_string(i)] = t.numbers[i];
  for (const auto& [name, text] : t.lines) all["lines." + name] = text;
  all["name"] = t.name;  // shown in the language's own words where it is chosen
  return all;
}

// The characters of `text` the font lacks, each named once; line breaks
// are no letters.
std::vector<std::string> missing(const OpenFont& font, const std::string& text, bool* valid) {
  std::vector<char32_t> points;
  *valid = decodeUtf8(text, points);
  std::vector<std::string> lacking;
  std::set<char32_t> seen;
  for (char32_t c : points) {
    if (c == '\n' || c == '\r' || !seen.insert(c).second || font.hasGlyph(c)) continue;
    lacking.push_back(codePoint(c));
  }
  return lacking;
}

class FontCoverage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
  void TearDown() override { TTF_Quit(); }
};

TEST_F(FontCoverage, TheGameFontHasEveryCharacterOfEveryTable) {
  const std::string file = game_test::gameFont();
  ASSERT_FALSE(file.empty()) << "the game finds no font";
  OpenFont font(file);
  ASSERT_TRUE(font.ok()) << font.error();
  rt::World world;
  rt::Languages& languages = world.system<rt::Languages>();
  ASSERT_EQ(languages.loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/lang"), "");
  for (const rt::LanguageTable* table : languages.available())
    for (const auto& [name, text] : entries(*table)) {
      bool valid = true;
      for (const std::string& c : missing(font, text, &valid))
        ADD_FAILURE() << file << " has no letter for " << c << ": " << table->code << ", " << name << " (\"" << text
                      << "\")";
      EXPECT_TRUE(valid) << table->code << ", " << name << ": not UTF-8";
    }
}

// The check sees the letters the font lacks, and only those: Andika has the
// Latin letters of the game's languages, and no Chinese characters.
TEST_F(FontCoverage, ALetterTheFontLacksIsFound) {
  OpenFont font(game_test::gameFont());
  ASSERT_TRUE(font.ok()) << font.error();
  bool valid = true;
  EXPECT_EQ(missing(font, "Zażółć gęślą jaźń, İyi günler, ÇĞŞÖÜ ıi, ãõç éèêëàâîïôûù äöüß", &valid),
            std::vector<std::string>{});
  EXPECT_TRUE(valid);
  EXPECT_EQ(missing(font, "Cat \u732B and dog \u72AC\u732B", &valid), (std::vector<std::string>{"U+732B '\u732B'", "U+72AC '\u72AC'"}));
  missing(font, "\xC3\x28", &valid);
  EXPECT_FALSE(valid) << "a broken UTF-8 sequence";
}

}  // namespace
