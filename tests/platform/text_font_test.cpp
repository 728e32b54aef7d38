// The font the build cuts down to the game's letters: every letter of every
// language table is in it and drawn exactly as the whole font draws it, the
// letters of the game's languages that no table uses yet are there too, and
// it does not carry the whole font's reserved name.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct FontCloser {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Font = std::unique_ptr<TTF_Font, FontCloser>;

class TextFont : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
  static void TearDownTestSuite() { TTF_Quit(); }

  static Font open(const char* path, int size = 40) {
    Font f(TTF_OpenFont(path, size));
    EXPECT_TRUE(f) << path << ": " << TTF_GetError();
    return f;
  }
};

// The code points of a UTF-8 string (the tables are valid UTF-8: they
// parsed as JSON).
std::vector<char32_t> codePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

void collect(const nlohmann::json& v, const std::string& where,
             std::vector<std::pair<std::string, std::string>>& out) {
  if (v.is_string()) out.emplace_back(where, v.get<std::string>());
  else if (v.is_object())
    for (auto& [key, inner] : v.items()) collect(inner, where + "." + key, out);
  else if (v.is_array())
    for (std::size_t i = 0; i < v.size(); ++i) collect(v[i], where + "[" + std::to_string(i) + "]", out);
}

// Every text of every table the game draws or speaks, as (file: place, text).
std::vector<std::pair<std::string, std::string>> tableTexts() {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& entry : fs::directory_iterator(fs::path(TEST_SOURCE_DIR) / "assets" / "lang")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const auto doc = nlohmann::json::parse(in);
    for (const char* table : {"texts", "numbers", "lines"})
      if (doc.contains(table)) collect(doc[table], entry.path().filename().string() + ": " + table, texts);
  }
  return texts;
}

TEST_F(TextFont, HoldsEveryLetterOfEveryTable) {
  Font font = open(TEST_FONT);
  ASSERT_TRUE(font);
  const auto texts = tableTexts();
  ASSERT_GT(texts.size(), 100u);  // the tables were found
  std::set<char32_t> reported;
  for (const auto& [where, text] : texts)
    for (char32_t cp : codePoints(text))
      if (cp != '\n' && !TTF_GlyphIsProvided32(font.get(), cp) && reported.insert(cp).second)
        ADD_FAILURE() << where << " uses U+" << std::hex << static_cast<std::uint32_t>(cp)
                      << ", which the cut font lacks";
}

// The letters and signs of the game's languages, whether or not a table
// uses them yet: a designer's new text must find them.
TEST_F(TextFont, HoldsTheLettersOfTheGamesLanguages) {
  Font font = open(TEST_FONT);
  ASSERT_TRUE(font);
  const struct {
    const char* language;
    const char* letters;
  } cases[] = {
      {"Spanish", "ÁÉÍÑÓÚÜáéíñóúü¿¡"},
      {"French", "ÀÂÆÇÈÉÊËÎÏÔŒÙÛŸàâæçèéêëîïôœùûÿ«»’"},
      {"German", "ÄÖÜäöüß„“”"},
      {"Italian", "ÀÈÉÌÒÙàèéìòù"},
      {"Brazilian Portuguese", "ÁÂÃÀÇÉÊÍÓÔÕÚáâãàçéêíóôõú"},
      {"Polish", "ĄĆĘŁŃÓŚŹŻąćęłńóśźż"},
      {"Turkish", "ÇĞİÖŞÜçğıöşü"},
      {"every language", "–—‘’‚“”…•€°×"},
  };
  for (const auto& c : cases)
    for (char32_t cp : codePoints(c.letters))
      EXPECT_TRUE(TTF_GlyphIsProvided32(font.get(), cp))
          << c.language << ": U+" << std::hex << static_cast<std::uint32_t>(cp) << " is missing";
}

bool samePixels(SDL_Surface* a, SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
  for (int y = 0; y < a->h; ++y)
    if (std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                    static_cast<const char*>(b->pixels) + y * b->pitch, a->w * 4) != 0)
      return false;
  return true;
}

// Hinting, kerning and the marks' places stay as the whole font has them:
// each text comes out pixel for pixel the same, at a small and a large size.
TEST_F(TextFont, DrawsEveryTextAsTheWholeFontDoes) {
  for (int size : {19, 56}) {
    Font cut = open(TEST_FONT, size), whole = open(TEST_SYSTEM_FONT, size);
    ASSERT_TRUE(cut && whole);
    int differing = 0;
    for (const auto& [where, text] : tableTexts()) {
      SDL_Surface* a = TTF_RenderUTF8_Blended(cut.get(), text.c_str(), SDL_Color{20, 30, 40, 255});
      SDL_Surface* b = TTF_RenderUTF8_Blended(whole.get(), text.c_str(), SDL_Color{20, 30, 40, 255});
      ASSERT_TRUE(a && b) << where << ": " << TTF_GetError();
      if (!samePixels(a, b) && ++differing <= 5)
        ADD_FAILURE() << where << " (\"" << text << "\") at " << size << " px is drawn differently";
      SDL_FreeSurface(a);
      SDL_FreeSurface(b);
    }
  }
}

TEST_F(TextFont, CarriesANameOfItsOwn) {
  Font font = open(TEST_FONT);
  ASSERT_TRUE(font);
  const std::string family = TTF_FontFaceFamilyName(font.get());
  EXPECT_EQ(family.find("Andika"), std::string::npos) << family;
  EXPECT_EQ(family.find("SIL"), std::string::npos) << family;
}

}  // namespace
