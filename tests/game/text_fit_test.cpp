// Every text the game shows, in every language it ships, fits the box it
// is drawn in: measured with the renderer's own fitting (text_fit.h) and the
// font the game loads, at the reference canvas, at the 1280 x 720 window the
// screenshots are taken at and in an upright window. The texts of the
// templates, and those the code fills in (the card's name and ailment, the
// gate's sum and wait, the ad countdowns and toasts) in the boxes they go in.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/text_fit.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/sdk/simulated_base.h"
#include "platform/lang/languages.h"
#include "tests/game/game_font.h"
#include "tests/game_world.h"

namespace {

using rt::render_detail::fitText;
using rt::render_detail::OpenFont;
using rt::render_detail::textBox;

// Screen pixels per canvas unit: the reference canvas, a 1280 x 720
// window, and an upright 720 x 1280 one (behind the notice to turn it).
constexpr float kScreens[] = {1.0f, 1280.0f / 1920.0f, 960.0f / 1920.0f, 720.0f / 1920.0f};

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
    languages_ = &world->system<rt::Languages>();
    const std::string problem = languages_->loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/lang");
    ASSERT_EQ(problem, "");
    ASSERT_FALSE(languages_->available().empty());
  }
  void TearDown() override {
    font_.reset();
    TTF_Quit();
    GameWorld::TearDown();
  }

  // Every text of every shipped template as built, and of the ad layer the
  // runtime makes in code.
  std::vector<Place> shownTexts() {
    std::vector<Place> places;
    for (const std::string& name : lib->names()) collect(lib->build(*world, name, nullptr), name + ".json", places);
    rt::AdOverlay::install(*world);
    step();
    collect(*world->findObject(rt::AdOverlay::kObjectName), "the ad layer", places);
    return places;
  }
  // The text drawn by the object `name` of a template.
  const Place* find(const std::vector<Place>& places, const std::string& file, const std::string& name) {
    for (const Place& p : places)
      if (p.where.rfind(file + ": ", 0) == 0 && p.where.size() > name.size() &&
          p.where.compare(p.where.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
        return &p;
    ADD_FAILURE() << "no text " << name << " in " << file;
    return nullptr;
  }

  // Why `shown` does not fit where `p` draws it (on every screen, or on the
  // one given), or nothing.
  std::optional<std::string> misfit(const Place& p, const std::string& shown, std::optional<float> only = {}) {
    for (float screen : kScreens) {
      if (only && *only != screen) continue;
      const rt::render_detail::TextBox box = textBox(*p.text, p.size, p.hasRect, p.scale * screen);
      if (box.pixelSize < 1) continue;
      const auto fitted = fitText(shown, box, font_->measurer());
      // The boxes are drawn for the English words: they fit at the size the
      // design asks for on the reference canvas and in the screenshots'
      // window (where the pictures of the English screens are kept).
      const bool asked = language_ != rt::kReferenceLanguage || screen < 0.6f || fitted.pixelSize == box.pixelSize;
      if (fitted.fits && !fitted.belowMinimum && asked) continue;
      std::ostringstream why;
      why << "\"" << shown << "\" needs " << fitted.width << " px across and rows " << fitted.inkTop << " to "
          << fitted.inkBottom << " from the middle in " << fitted.lines.size() << " line(s) at "
          << fitted.pixelSize << " px (the smallest allowed is " << box.minPixelSize << " of " << box.pixelSize
          << "); the box is " << box.width << " x " << box.height << " px, drawn at " << screen
          << " px per canvas unit";
      return why.str();
    }
    return std::nullopt;
  }
  void expectFits(const Place& p, const std::string& language, const std::string& key, const std::string& shown,
                  std::optional<float> only = {}) {
    language_ = language;
    if (auto why = misfit(p, shown, only)) ADD_FAILURE() << p.where << ", " << language << ", " << key << ": " << *why;
    language_.clear();
  }

  std::unique_ptr<OpenFont> font_;
  rt::Languages* languages_ = nullptr;
  std::string language_;  // of the text being checked
};

TEST_F(TextFit, EveryKeyedTextFitsItsBoxInEveryLanguage) {
  bool any = false;
  for (const Place& p : shownTexts()) {
    const std::string& key = p.text->key.name;
    if (key.empty()) {
      // Words of no language (the keypad's digits): as they are.
      if (!p.text->text.empty()) expectFits(p, "any", "(no key)", p.text->text);
      continue;
    }
    for (const rt::LanguageTable* table : languages_->available()) {
      const auto text = table->texts.find(key);
      ASSERT_NE(text, table->texts.end()) << table->code << " has no " << key;  // its reading checks that
      expectFits(p, table->code, key, text->second);
      any = true;
    }
  }
  EXPECT_TRUE(any) << "no keyed text found";
}

// The texts the code fills in, with the widest values they take, in the
// boxes they go in.
TEST_F(TextFit, TheTextsTheCodeFillsInFitTheirBoxesInEveryLanguage) {
  const std::vector<Place> places = shownTexts();
  using Args = rt::Languages::Args;
  struct Filled {
    const char* file;
    const char* object;
    std::vector<std::string> keys;
    std::vector<Args> values;  // each filled in turn; none: the text as it is
  };
  std::vector<Args> seconds;
  for (int s : {0, 4, 9, 10, 30}) seconds.push_back({{"seconds", std::to_string(s)}});
  const std::vector<Filled> filled = {
      {"ReceptionView.json", "nameText",
       {"card.name.cat", "card.name.dog", "card.name.bunny", "card.name.tiger", "card.name.panda"}, {}},
      {"ReceptionView.json", "dignosisText",
       {"card.ailment.cat", "card.ailment.dog", "card.ailment.bunny", "card.ailment.tiger", "card.ailment.panda"},
       {}},
      {"ParentalGate.json", "gateWaitText", {"gate.wait"}, {{{"seconds", "10"}}, {{"seconds", "9"}}}},
      {"GameScene.json", "AdInText", {"ads.countdown"}, seconds},
      {"the ad layer", "AdCountdown", {"ads.videoEnds"}, seconds},
      {"the ad layer", "AdCountdown", {"ads.thanks"}, {}},
      {"the ad layer", "AdToastText",
       {"toast.noNetwork", "toast.noInternet", "toast.slowInternet", "toast.noVideo", "toast.rewardedFailed"}, {}},
  };
  // The simulated ads' products are names, the same in every language.
  for (const rt::simulated::Creative& c : rt::simulated::kCreatives)
    for (const char* object : {"AdBannerProduct", "AdProduct"})
      if (const Place* p = find(places, "the ad layer", object))
        expectFits(*p, rt::kReferenceLanguage, "(an ad's product)", c.product);
  for (const rt::LanguageTable* table : languages_->available()) {
    ASSERT_TRUE(languages_->choose(table->code));
    for (const Filled& f : filled) {
      const Place* p = find(places, f.file, f.object);
      if (!p) continue;
      for (const std::string& key : f.keys) {
        if (f.values.empty()) expectFits(*p, table->code, key, languages_->text(key));
        for (const Args& args : f.values) expectFits(*p, table->code, key, languages_->format(key, args));
      }
    }
    // The gate's sum (11 to 80 plus 2 to 20) on its one line: the widest
    // number words at each size make the widest sums; the three widest of
    // each, against a hinted letter making one a pixel wider.
    if (const Place* p = find(places, "ParentalGate.json", "gateQuestion"))
      for (float screen : kScreens) {
        const int px = textBox(*p->text, p->size, p->hasRect, p->scale * screen).pixelSize;
        ASSERT_TRUE(font_->measurer().setSize(px));
        const auto widest = [&](int from, int to) {
          std::vector<std::pair<int, int>> widths;  // (width, number)
          for (int n = from; n <= to; ++n) widths.emplace_back(font_->measurer().width(languages_->number(n)), n);
          std::sort(widths.rbegin(), widths.rend());
          widths.resize(3);
          return widths;
        };
        for (const auto& [wa, a] : widest(11, 80))
          for (const auto& [wb, b] : widest(2, 20))
            expectFits(*p, table->code, "gate.sum",
                       languages_->format("gate.sum", {{"a", languages_->number(a)}, {"b", languages_->number(b)}}),
                       screen);
      }
  }
}

// A translation too long for its box, even at the smallest size, is named
// with where it goes, its language and key, and what it needs.
TEST_F(TextFit, ATextThatCannotFitIsNamed) {
  const std::vector<Place> places = shownTexts();
  const Place* title = find(places, "BunnyView.json", "germsTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(misfit(*title, "Tap the bugs away!"), std::nullopt);
  EXPECT_NONFATAL_FAILURE(
      expectFits(*title, "xx", "popup.bugs", "Tippe alle Käferchen weg, eines nach dem anderen, bis keines mehr da ist!"),
      "BunnyView.json: BunnyView/germsPopup/germsPanel/germsTitle, xx, popup.bugs: \"Tippe");
  // A word too long for the box's width is not cut: it needs a smaller font.
  const auto why = misfit(*title, "Insektenvernichtungsmittelbehälterreinigung");
  ASSERT_TRUE(why.has_value());
  EXPECT_NE(why->find("the smallest allowed is"), std::string::npos) << *why;
}

// The ad layer is made in code: its labels show their table's word from the
// start, switched on or not, and follow the language.
TEST_F(TextFit, TheAdLayersLabelsShowTheirWordsInEveryLanguage) {
  rt::AdOverlay::install(*world);
  step();
  for (const rt::LanguageTable* table : languages_->available()) {
    ASSERT_TRUE(languages_->choose(table->code));
    for (const char* name : {"AdBannerTagText", "AdLabelText"}) {
      const rt::Object* o = world->findObject(name);
      ASSERT_NE(o, nullptr) << name;
      EXPECT_EQ(o->find<rt::Text>()->text, table->texts.at("ads.label")) << name << " in " << table->code;
    }
  }
}

}  // namespace
