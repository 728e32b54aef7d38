// Fitting a text into its box: lines broken at spaces inside the box's
// width, and the font made smaller step by step, down to a smallest size,
// until the lines fit the box's width and height. A word is never broken
// inside: a box too narrow for a word takes a smaller font instead. The
// renderer fits every text this way before SDL_ttf renders it (breaking its
// lines by the same rule), and the fit tests measure with the same code and
// the same font.
#pragma once

#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/ui/ui.h"

namespace rt::render_detail {

// A font at a pixel size, as the fitting measures with it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Sets the font's size in pixels; false when it cannot be.
  virtual bool setSize(int pixelSize) = 0;
  // The width in pixels of one line of text at the size set.
  virtual int width(std::string_view line) = 0;
  // How many code points lead `text` such that it and every shorter part
  // from its start are narrower than `width`: where SDL_ttf stops a line.
  // By default found from width().
  virtual std::size_t pointsNarrowerThan(std::string_view text, int width);
  // The height in pixels of one line, and from one line's top to the next.
  virtual int lineHeight() = 0;
  virtual int lineSkip() = 0;
  // The rows the line's letters cover, from the line's top: the highest
  // row any letter reaches (`top`, an accent over a capital) and the row
  // below the lowest (`bottom`, a tail under the line); false when the line
  // draws nothing (empty, or only spaces).
  virtual bool ink(std::string_view line, int* top, int* bottom) = 0;
};

// The pixels of the ring around an outlined text at this font size.
int outlineRadius(int pixelSize);

// Where a text goes, in the pixels it is drawn at. A width of 0 breaks lines
// only at line breaks; a height of 0 sets no bound on the lines.
struct TextBox {
  int pixelSize = 0;     // the font size the text asks for
  int minPixelSize = 0;  // the smallest the fitting may take
  int width = 0, height = 0;
  bool outlined = false;  // drawn with a ring (outlineRadius) around its letters
  bool operator==(const TextBox&) const = default;
};

// The box of `text` on an object `size` units large (without a rectangle:
// no box) drawn at `pixelsPerUnit` drawable pixels per unit, as the
// renderer fits it. The font size is kMaxTextPixels at most; pixelSize is
// 0 when the text is too small to draw.
constexpr int kMaxTextPixels = 400;
TextBox textBox(const Text& text, Vec2 size, bool hasRect, float pixelsPerUnit);

// A text is drawn centred on its box's middle row as SDL_ttf renders its
// lines: each a line high (TextMeasurer::lineHeight), one line skip apart.
// The font leaves room above and below its letters for accents and tails
// the text may not have, so a text fits when its letters do: they stay
// inside the box's height where they are drawn, and its lines inside the
// box's width, the outline's ring included.
struct FittedText {
  int pixelSize = 0;               // the size taken
  std::vector<std::string> lines;  // the lines at that size
  int width = 0;                   // of the widest line, its ring included
  int height = 0;                  // of the lines as rendered (whole lines)
  int inkTop = 0, inkBottom = 0;   // the letters' rows from the middle row (up negative), ring included
  bool fits = true;                // within the box at pixelSize
  bool belowMinimum = false;       // only a size under the box's smallest fits
};

// The code points of a UTF-8 text; false when it is not valid UTF-8.
bool decodeUtf8(std::string_view text, std::vector<char32_t>& out);

// The lines of `text` at the measurer's size as SDL_ttf breaks them at
// `width` (0: only at line breaks): a line takes the code points whose
// leading parts are all narrower than `width` and ends after the last
// space among them (a line break ends it first). A word too wide for a line
// of its own is cut where the width ends, and `wordTooWide` is set: the
// fitting then takes a smaller size. The lines come without the spaces
// they end with.
std::vector<std::string> breakLines(std::string_view text, int width, TextMeasurer& m, bool* wordTooWide = nullptr);

// The largest size from box.pixelSize down to box.minPixelSize at which the
// text's lines fit the box. When none does, the sizes below the smallest
// are tried too (the text is drawn smaller rather than past its box, and
// belowMinimum says so); when even a pixel is too large, a pixel with
// `fits` false. A box without a width or a height bounds only what it has.
FittedText fitText(std::string_view text, const TextBox& box, TextMeasurer& m);

// The lines as one text with line breaks, as SDL_ttf renders it.
std::string joinLines(const std::vector<std::string>& lines);

// Measures with an SDL_ttf font (opened by its owner, who keeps it open).
// `size` is the size the font was left at, kept up to date.
class TtfMeasurer : public TextMeasurer {
 public:
  TtfMeasurer(TTF_Font* font, int* size) : font_(font), size_(size) {}
  bool setSize(int pixelSize) override;
  int width(std::string_view line) override;
  std::size_t pointsNarrowerThan(std::string_view text, int width) override;  // SDL_ttf's own measure
  int lineHeight() override;
  int lineSkip() override;
  bool ink(std::string_view line, int* top, int* bottom) override;

 private:
  TTF_Font* font_;
  int* size_;
  std::string scratch_;
  std::vector<char32_t> points_;
};

// A font file opened on its own (for the tests and tools that measure as the
// renderer does): SDL_ttf must be initialised. `ok()` is false, with the
// reason in `error()`, when the file cannot be opened as a font.
class OpenFont {
 public:
  explicit OpenFont(const std::string& file, int pixelSize = 48);
  ~OpenFont();
  OpenFont(const OpenFont&) = delete;
  OpenFont& operator=(const OpenFont&) = delete;
  bool ok() const { return font_ != nullptr; }
  const std::string& error() const { return error_; }
  TTF_Font* font() const { return font_; }
  // Whether the font draws this character (a Unicode code point).
  bool hasGlyph(char32_t c) const;
  TtfMeasurer& measurer() { return measurer_; }

 private:
  std::string bytes_;
  TTF_Font* font_ = nullptr;
  int size_ = 0;
  std::string error_;
  TtfMeasurer measurer_{nullptr, &size_};
};

}  // namespace rt::render_detail
