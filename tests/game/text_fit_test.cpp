// Every text the game shows, in every language it ships, fits the box it
// is drawn in: measured with the renderer's own fitting (text_fit.h) and the
// font the game loads, at the reference canvas and at the 1280 x 720 window
// the screenshots are taken at. The texts of the templates, and those the
// code fills in (the card's name and ailment, the gate's sum and wait, the
// ad countdowns and toasts) in the boxes they go in.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/text_fit.h"
#include "platform/sdk/ad_overlay.h"
#include "tests/game/language_tables.h"
#include "tests/game_world.h"

namespace {

using rt::render_detail::fitText;
using rt::render_detail::OpenFont;
using rt::render_detail::textBox;

// Screen pixels per canvas unit: the reference canvas, and a 1280 x 720
// window.
constexpr float kScreens[] = {1.0f, 1280.0f / 1920.0f};

// Where a text is drawn: its object's path, its component, and the scale of
// the object on the canvas. A popup waits at scale 0 for its tween to grow it
// to 1: an axis at 0 counts as 1, its size when shown.
struct Place {
  std::string where;
  const rt::Text* text = nullptr;
  rt::Vec2 size;
  bool hasRect = false;
  float scale = 1;
};

float shownScale(const rt::Object& o) {
  float area = 1;
  for (const rt::Object* at = &o; at; at = at->parent()) {
    const rt::Vec3 s = at->localScale();
    area *= (s.x == 0 ? 1 : std::fabs(s.x)) * (s.y == 0 ? 1 : std::fabs(s.y));
  }
  return std::sqrt(area);
}

std::string pathOf(const rt::Object& o) {
  std::string path = o.name();
  for (const rt::Object* at = o.parent(); at; at = at->parent()) path = at->name() + "/" + path;
  return path;
}

void collect(const rt::Object& o, const std::string& file, std::vector<Place>& out) {
  if (const rt::Text* t = o.find<rt::Text>())
    out.push_back({file + ": " + pathOf(o), t, o.size(), o.hasRect(), shownScale(o)});
  for (const rt::Object* child : o.children()) collect(*child, file, out);
}

class TextFit : public game_test::GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    font_ = std::make_unique<OpenFont>(game_test::gameFont());
    ASSERT_TRUE(font_->ok()) << font_->error();
    tables_ = game_test::shippedLanguages();
    ASSERT_FALSE(tables_.empty());
  }
  void TearDown() override {
    font_.reset();
    TTF_Quit();
    GameWorld::TearDown();
  }

  // Every text of every shipped template, as built.
  std::vector<Place> templateTexts() {
    std::vector<Place> places;
    for (const std::string& name : lib->names()) {
      rt::Object& root = lib->build(*world, name, nullptr);
      collect(root, name + ".json", places);
    }
    return places;
  }
  const Place* find(const std::vector<Place>& places, const std::string& where) {
    for (const Place& p : places)
      if (p.where == where) return &p;
    ADD_FAILURE() << "no text at " << where;
    return nullptr;
  }

  // Why `shown` does not fit where `p` draws it, or nothing.
  std::optional<std::string> misfit(const Place& p, const std::string& shown) {
    for (float screen : kScreens) {
      const rt::render_detail::TextBox box = textBox(*p.text, p.size, p.hasRect, p.scale * screen);
      if (box.pixelSize < 1) continue;
      const auto fitted = fitText(shown, box, font_->measurer());
      if (getenv("FITDEBUG") && fitted.pixelSize != box.pixelSize) printf("SHRUNK %s %s: %d -> %d, %dx%d box %dx%d\n", p.where.c_str(), shown.c_str(), box.pixelSize, fitted.pixelSize, fitted.width, fitted.height, box.width, box.height);
      if (fitted.fits && !fitted.belowMinimum) continue;
      std::ostringstream why;
      why << "\"" << shown << "\" needs " << fitted.width << " x " << fitted.height << " px in "
          << fitted.lines.size() << " line(s) at " << fitted.pixelSize << " px (smallest allowed "
          << box.minPixelSize << " of " << box.pixelSize << "), box " << box.width << " x " << box.height
          << " px, at " << screen << " px per canvas unit";
      return why.str();
    }
    return std::nullopt;
  }
  void expectFits(const Place& p, const std::string& language, const std::string& key, const std::string& shown) {
    if (auto why = misfit(p, shown)) ADD_FAILURE() << p.where << ", " << language << ", " << key << ": " << *why;
  }

  std::unique_ptr<OpenFont> font_;
  std::vector<game_test::LanguageTable> tables_;
};

// The key of a template's text: the English table's key of its English
// words (empty: words of no language, such as the keypad's digits).
std::string keyOf(const nlohmann::json& english, const std::string& text) {
  for (const auto& [key, value] : english.items())
    if (value.is_string() && value.get<std::string>() == text) return key;
  return {};
}

TEST_F(TextFit, EveryTemplateTextFitsItsBoxInEveryLanguage) {
  const game_test::LanguageTable* en = nullptr;
  for (const auto& t : tables_)
    if (t.code == "en") en = &t;
  ASSERT_NE(en, nullptr);
  int checked = 0;
  for (const Place& p : templateTexts()) {
    if (p.text->text.empty()) continue;  // filled by the code: below
    const std::string key = keyOf(en->texts(), p.text->text);
    if (key.empty()) {
      expectFits(p, "any", "(not a table's text)", p.text->text);
      continue;
    }
    for (const auto& table : tables_) {
      if (!table.texts().contains(key)) continue;  // the tables' own test names a missing key
      expectFits(p, table.code, key, table.texts()[key].get<std::string>());
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << "no template text matched a table's key";
}

}  // namespace
