// Fitting texts into boxes: the line breaking and the shrinking on a font
// of made-up, round metrics (where the right answer can be worked out by
// hand), then the real font through the renderer's text cache, whose
// letters must land inside the box they were fitted to.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/render/caches.h"
#include "platform/render/text_fit.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

using rt::render_detail::breakLines;
using rt::render_detail::FittedText;
using rt::render_detail::fitText;
using rt::render_detail::TextBox;

// Every letter is half the size wide, a space too; a line is the size high.
// Letters cover the rows from 0.3 to 0.8 of the line, 'g' reaches down to
// the line's bottom and 'A' up to its top.
class RoundFont : public rt::render_detail::TextMeasurer {
 public:
  int size = 0;
  bool setSize(int px) override {
    size = px;
    return true;
  }
  int width(std::string_view line) override { return static_cast<int>(line.size()) * size / 2; }
  int lineHeight() override { return size; }
  int lineSkip() override { return size; }
  bool ink(std::string_view line, int* top, int* bottom) override {
    if (line.find_first_not_of(' ') == std::string_view::npos) return false;
    *top = line.find('A') != std::string_view::npos ? 0 : size * 3 / 10;
    *bottom = line.find('g') != std::string_view::npos ? size : size * 8 / 10;
    return true;
  }
};

// Lines break as SDL_ttf breaks them: a line takes the letters whose
// leading parts are narrower than the width and ends after the last space
// among them.
TEST(TextFitting, LinesBreakAtSpacesInsideTheWidthAsSdlTtfBreaksThem) {
  RoundFont font;
  font.setSize(10);  // 5 px a letter
  const struct {
    const char* text;
    int width;
    std::vector<std::string> lines;
    bool wordTooWide;
  } cases[] = {
      {"tap the bugs", 0, {"tap the bugs"}, false},   // no width: one line
      {"tap the bugs", 61, {"tap the bugs"}, false},  // 12 letters, 60 px: narrower than 61
      {"tap the bugs", 60, {"tap the", "bugs"}, false},  // as wide as the width: broken
      // "tap the bug" fits; its last space ends the line, "bugs" goes whole.
      {"tap the bugs", 59, {"tap the", "bugs"}, false},
      {"tap the bugs", 21, {"tap", "the", "bugs"}, false},  // a word per line, each fits
      // Too narrow for a word: SDL_ttf cuts it where the width ends, and
      // that is told, for the fitting to take a smaller font.
      {"a verylongword b", 30, {"a", "veryl", "ongwo", "rd b"}, true},
      {"one\ntwo three", 100, {"one", "two three"}, false},  // a line break stays
      {"one two\nthree", 0, {"one two", "three"}, false},
  };
  for (const auto& c : cases) {
    bool tooWide = false;
    EXPECT_EQ(breakLines(c.text, c.width, font, &tooWide), c.lines) << c.text << " in " << c.width;
    EXPECT_EQ(tooWide, c.wordTooWide) << c.text << " in " << c.width;
  }
}

TEST(TextFitting, TheFontShrinksUntilTheLettersFitTheBox) {
  RoundFont font;
  const struct {
    const char* what;
    const char* text;
    TextBox box;
    int size;
    std::vector<std::string> lines;
    bool belowMinimum;
  } cases[] = {
      // 10 letters at 20 px are 100 wide, narrower than 101; letters cover
      // rows 6 to 16 of a 20 px line.
      {"fits as asked", "great job!", {20, 12, 101, 20}, 20, {"great job!"}, false},
      {"no box", "great job!", {20, 12, 0, 0}, 20, {"great job!"}, false},
      {"one line too wide for a one-line box: smaller, not two lines", "great job!", {20, 12, 90, 20}, 17,
       {"great job!"}, false},
      // At 20 px the letters of two lines cover rows 6 to 36 of 40, centred
      // -14 to 16: past the 30 px box; at 19 px, -14 to 15 inside -15 to 15.
      {"two lines in a box for two", "great job!", {20, 12, 60, 30}, 19, {"great", "job!"}, false},
      {"the letters, not the line, must fit", "aaa aaa", {20, 10, 0, 10}, 18, {"aaa aaa"}, false},
      {"a tail needs more room", "gag gag", {20, 10, 0, 10}, 10, {"gag gag"}, false},
      {"a word too wide takes a smaller font", "hippopotamus", {20, 10, 90, 40}, 14, {"hippopotamus"}, false},
      {"a word too wide even at the smallest: smaller still, and said", "hippopotamus", {20, 16, 60, 40}, 9,
       {"hippopotamus"}, true},
  };
  for (const auto& c : cases) {
    const FittedText f = fitText(c.text, c.box, font);
    EXPECT_TRUE(f.fits) << c.what;
    EXPECT_EQ(f.pixelSize, c.size) << c.what;
    EXPECT_EQ(f.lines, c.lines) << c.what;
    EXPECT_EQ(f.belowMinimum, c.belowMinimum) << c.what;
    if (c.box.width > 0) EXPECT_LE(f.width, c.box.width) << c.what;
    if (c.box.height > 0) {
      EXPECT_GE(2 * f.inkTop, -c.box.height) << c.what;
      EXPECT_LE(2 * f.inkBottom, c.box.height + 1) << c.what;
    }
  }
}

TEST(TextFitting, AnOutlineTakesItsRingInsideTheBox) {
  RoundFont font;
  // 8 letters at 20 px: 80 wide; a ring of 1 px (7% of 20, rounded) each
  // side makes 82, and the box is one line high: one size smaller.
  TextBox box{20, 12, 81, 20};
  EXPECT_EQ(fitText("tap away", box, font).pixelSize, 20);
  box.outlined = true;
  const FittedText f = fitText("tap away", box, font);
  EXPECT_EQ(f.pixelSize, 19);
  EXPECT_EQ(f.lines, std::vector<std::string>{"tap away"});
  EXPECT_EQ(f.width, 78);
}

// A text's box in the pixels it is drawn at: its rectangle through the
// drawn scale, and the smallest size the template allows (60% unless told).
TEST(TextFitting, TheBoxIsTheRectangleInDrawnPixels) {
  const struct {
    const char* what;
    float fontSize, minFontSize;
    rt::Vec2 size;
    bool hasRect;
    float pixelsPerUnit;
    TextBox box;
  } cases[] = {
      {"the reference canvas", 60, 0, {760, 90}, true, 1, {60, 36, 760, 90}},
      {"a 1280 x 720 window", 60, 0, {760, 90}, true, 2.f / 3, {40, 24, 506, 60}},
      {"a smallest size of its own", 60, 50, {760, 90}, true, 1, {60, 50, 760, 90}},
      {"a smallest size above the size: the size", 60, 80, {760, 90}, true, 1, {60, 60, 760, 90}},
      {"no rectangle: no box", 48, 0, {100, 100}, false, 1, {48, 29, 0, 0}},
      {"too small to draw", 1, 0, {10, 10}, true, 0.2f, {0, 0, 0, 0}},
      {"larger than any text is rendered", 500, 0, {2000, 600}, true, 1, {400, 240, 1600, 480}},
  };
  for (const auto& c : cases) {
    rt::Text text;
    text.fontSize = c.fontSize;
    text.minFontSize = c.minFontSize;
    EXPECT_EQ(rt::render_detail::textBox(text, c.size, c.hasRect, c.pixelsPerUnit), c.box) << c.what;
  }
}

TEST(TextFitting, NothingFitsABoxNarrowerThanAnyLetter) {
  RoundFont font;
  const FittedText f = fitText("hippopotamus", {20, 10, 1, 100}, font);
  EXPECT_FALSE(f.fits);
  EXPECT_TRUE(f.belowMinimum);
  EXPECT_EQ(f.pixelSize, 1);
}

}  // namespace

namespace {

// The renderer's text cache on the game's font, drawing into a surface of
// our own, and where a text's letters land when it is drawn centred on its
// box.
class FittedOnTheFont : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    target_.reset(SDL_CreateRGBSurfaceWithFormat(0, 1600, 600, 32, SDL_PIXELFORMAT_ARGB8888));
    sdl_.reset(SDL_CreateSoftwareRenderer(target_.get()));
    ASSERT_TRUE(sdl_) << SDL_GetError();
    cache_ = std::make_unique<rt::render_detail::TextCache>(sdl_.get(), kFont, log_);
  }
  void TearDown() override {
    cache_.reset();
    sdl_.reset();
    target_.reset();
    TTF_Quit();
  }

  struct Ink {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;  // pixels from the box's top left
    int textureWidth = 0, textureHeight = 0;
  };
  // Draws the text fitted into `box` and finds its letters' pixels, placed
  // as the renderer places a centred text: its texture's middle on the box's.
  Ink drawn(rt::Text& text, const TextBox& box) {
    const auto* t = cache_->texture(text, box, ++frame_);
    EXPECT_NE(t, nullptr) << text.text;
    Ink ink;
    if (!t) return ink;
    ink.textureWidth = t->width;
    ink.textureHeight = t->height;
    SDL_FillRect(target_.get(), nullptr, 0);
    SDL_Rect at{0, 0, t->width, t->height};
    EXPECT_EQ(SDL_RenderCopy(sdl_.get(), t->texture.get(), nullptr, &at), 0);
    SDL_RenderPresent(sdl_.get());
    const int dx = (box.width - t->width) / 2, dy = (box.height - t->height) / 2;
    for (int y = 0; y < std::min(t->height, target_->h); ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(target_->pixels) + y * target_->pitch);
      for (int x = 0; x < std::min(t->width, target_->w); ++x) {
        if ((row[x] >> 24) < 16) continue;  // the faintest edge of a letter
        ink.left = std::min(ink.left, x + dx);
        ink.right = std::max(ink.right, x + dx + 1);
        ink.top = std::min(ink.top, y + dy);
        ink.bottom = std::max(ink.bottom, y + dy + 1);
      }
    }
    return ink;
  }

  const std::string kFont = std::string(TEST_BUILD_DIR) + "/assets/fonts/Andika-Regular.ttf";
  rt::World world_;
  rt::Log log_;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> target_{nullptr, SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> sdl_{nullptr, SDL_DestroyRenderer};
  std::unique_ptr<rt::render_detail::TextCache> cache_;
  std::uint64_t frame_ = 0;
};

// Texts of the languages the game speaks, one to three lines, with and
// without a ring, accents over capitals and tails under the line: drawn, the
// letters stay inside the box (a pixel of a letter's softened edge aside).
TEST_F(FittedOnTheFont, TheLettersLandInsideTheBox) {
  const struct {
    const char* text;
    TextBox box;
    bool outlined;
  } cases[] = {
      {"Tap the bugs away!", {60, 36, 760, 90}, true},
      {"Zdejmij robaki! Świetnie, Żółw", {60, 36, 500, 90}, false},
      {"İyi iş! Çıkar şunları, ğüşiöç", {64, 38, 420, 90}, true},
      {"Appuie longtemps jusqu'à ce que le cercle soit plein", {52, 31, 900, 130}, false},
      {"Drücke und halte, bis der Kreis voll ist", {52, 31, 700, 80}, false},
      {"Behandlungsabschlussbescheinigung", {62, 37, 600, 150}, false},
  };
  for (const auto& c : cases) {
    rt::Text& text = world_.createObject("Label").attach<rt::Text>();
    text.text = c.text;
    if (c.outlined) text.outline = {0.5f, 0.2f, 0.2f, 1};
    TextBox box = c.box;
    box.outlined = c.outlined;
    const Ink ink = drawn(text, box);
    ASSERT_GE(ink.right, 0) << c.text << ": nothing drawn";
    EXPECT_GE(ink.left, -1) << c.text;
    EXPECT_LE(ink.right, box.width + 1) << c.text;
    EXPECT_GE(ink.top, -1) << c.text;
    EXPECT_LE(ink.bottom, box.height + 1) << c.text;
  }
}

// What the fitting measures is what SDL_ttf then draws: the same lines (the
// texture as many lines high) and none wider than the box.
TEST_F(FittedOnTheFont, TheMeasuredLinesAreTheLinesDrawn) {
  rt::render_detail::OpenFont font(kFont);
  ASSERT_TRUE(font.ok()) << font.error();
  const char* texts[] = {"Paw Clinic keeps its progress and photos on this device and, only if you accept",
                         "Naciśnij i przytrzymaj, aż koło się zapełni", "Daire dolana kadar basılı tut",
                         "Toca nos bichinhos para mandá-los embora!"};
  for (const char* s : texts)
    for (int width : {300, 520, 900})
      for (int size : {30, 44, 60}) {
        rt::Text& text = world_.createObject("Label").attach<rt::Text>();
        text.text = s;
        const TextBox box{size, size, width, 0};
        const FittedText f = fitText(s, box, font.measurer());
        const Ink ink = drawn(text, box);
        EXPECT_EQ(ink.textureHeight, f.height) << s << " at " << size << " in " << width;
        EXPECT_LE(ink.textureWidth, width) << s << " at " << size << " in " << width;
      }
}

}  // namespace
