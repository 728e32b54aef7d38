#include "platform/render/text_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing_libraries/drawing_libraries.h"
#include "platform/render/caches.h"

namespace rt::render_detail {

namespace {
// Lays the text out at the measurer's size (`size`) into `out`.
void layOut(std::string_view text, const TextBox& box, int size, TextMeasurer& m, FittedText& out) {
  const int ring = box.outlined ? outlineRadius(size) : 0;
  bool tooWide = false;
  // Broken at the box's width as SDL_ttf breaks them; an outline's ring
  // must then find room beside the widest line.
  out.lines = breakLines(text, box.width, m, &tooWide);
  int widest = 0;
  for (const std::string& line : out.lines) widest = std::max(widest, m.width(line));
  out.width = widest + 2 * ring;
  const int n = static_cast<int>(out.lines.size());
  const int skip = m.lineSkip();
  out.height = n == 0 ? 0 : m.lineHeight() + (n - 1) * skip;
  // The letters' rows from the top of the lines, then from their middle.
  int top = 0, bottom = 0;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    int t = 0, b = 0;
    if (!m.ink(out.lines[static_cast<std::size_t>(i)], &t, &b)) continue;
    top = any ? std::min(top, i * skip + t) : i * skip + t;
    bottom = any ? std::max(bottom, i * skip + b) : i * skip + b;
    any = true;
  }
  // Twice the rows, so that half a row of an odd height stays whole.
  out.inkTop = any ? 2 * (top - ring) - out.height : 0;
  out.inkBottom = any ? 2 * (bottom + ring) - out.height : 0;
  const bool wide = box.width > 0 && (tooWide || out.width > box.width);
  const bool tall = box.height > 0 && any && (out.inkTop < -box.height || out.inkBottom > box.height);
  out.inkTop /= 2;
  out.inkBottom = (out.inkBottom + 1) / 2;
  out.fits = !wide && !tall;
}
}  // namespace

int outlineRadius(int pixelSize) { return std::max(1, static_cast<int>(std::lround(pixelSize * 0.07))); }

TextBox textBox(const Text& text, Vec2 size, bool hasRect, float pixelsPerUnit) {
  TextBox box;
  const int px = std::min(kMaxTextPixels, static_cast<int>(std::lround(text.fontSize * pixelsPerUnit)));
  if (px < 1 || text.fontSize <= 0) return box;
  // Object units per pixel.
  const float units = text.fontSize / px;
  const float w = std::fabs(size.x), h = std::fabs(size.y);
  const float smallest = text.minFontSize > 0 ? std::min(text.minFontSize, text.fontSize)
                                              : text.fontSize * Text::kDefaultMinimum;
  box.pixelSize = px;
  box.minPixelSize = std::clamp(static_cast<int>(std::lround(smallest / units)), 1, px);
  box.width = hasRect && w > 0 ? std::max(1, static_cast<int>(w / units)) : 0;
  box.height = hasRect && h > 0 ? std::max(1, static_cast<int>(h / units)) : 0;
  box.outlined = text.outline.a > 0;
  return box;
}

namespace {
bool isDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The byte where the code point after the one starting at `at` starts.
std::size_t nextPoint(std::string_view s, std::size_t at) {
  do ++at;
  while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xc0) == 0x80);
  return at;
}

// The line SDL_ttf takes from the start of `rest` at this wrap width: the
// bytes it covers and the bytes after it where the next line starts. A line
// ends after the last space among the code points that fit (a line break
// first ends it); with none, the word is cut there (`cut`).
std::pair<std::size_t, std::size_t> nextLine(std::string_view rest, int width, TextMeasurer& m, bool* cut) {
  *cut = false;
  const std::size_t fitting = width > 0 ? std::max<std::size_t>(m.pointsNarrowerThan(rest, width), 1) : rest.size();
  std::size_t at = 0, afterDelimiter = 0;
  for (std::size_t count = 0; at < rest.size();) {
    const char c = rest[at];
    at = nextPoint(rest, at);
    ++count;
    if (c == '\n' || c == '\r') return {at - 1, at};
    if (width > 0 && isDelimiter(c)) afterDelimiter = at;
    if (width > 0 && count == fitting) break;
  }
  if (at >= rest.size()) return {rest.size(), rest.size()};
  if (afterDelimiter > 0) return {afterDelimiter, afterDelimiter};
  *cut = true;
  return {at, at};
}
}  // namespace

std::size_t TextMeasurer::pointsNarrowerThan(std::string_view text, int limit) {
  std::vector<std::size_t> ends;  // the byte after each code point
  for (std::size_t at = 0; at < text.size(); at = nextPoint(text, at)) ends.push_back(nextPoint(text, at));
  // The widths of a line's leading parts grow with their length.
  std::size_t lo = 0, hi = ends.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (width(text.substr(0, ends[mid - 1])) < limit) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

std::vector<std::string> breakLines(std::string_view text, int width, TextMeasurer& m, bool* wordTooWide) {
  std::vector<std::string> lines;
  bool tooWide = false;
  while (!text.empty()) {
    bool cut = false;
    const auto [end, next] = nextLine(text, width, m, &cut);
    tooWide = tooWide || cut;
    std::string_view line = text.substr(0, end);
    // The spaces a line ends with draw nothing.
    while (!line.empty() && isDelimiter(line.back())) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(next);
  }
  if (wordTooWide) *wordTooWide = tooWide;
  return lines;
}

FittedText fitText(std::string_view text, const TextBox& box, TextMeasurer& m) {
  const int top = std::max(1, box.pixelSize);
  const int smallest = std::clamp(box.minPixelSize, 1, top);
  FittedText fitted;
  auto fitsAt = [&](int size) {
    if (!m.setSize(size)) return false;
    fitted.pixelSize = size;
    layOut(text, box, size, m, fitted);
    return fitted.fits;
  };
  // The largest size in [lo, hi] that fits, 0 when `lo` does not: a larger
  // font never takes less room, so the sizes are halved, not walked (each
  // new size makes the font load its letters again).
  auto largest = [&](int lo, int hi) {
    if (lo > hi || !fitsAt(lo)) return 0;
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (fitsAt(mid)) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  int size = fitsAt(top) ? top : largest(smallest, top - 1);
  if (size == 0) size = largest(1, smallest - 1);
  if (size == 0) size = 1;  // nothing fits: the smallest, `fits` false
  if (fitted.pixelSize != size) fitsAt(size);
  fitted.belowMinimum = size < smallest;
  return fitted;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

bool TtfMeasurer::setSize(int pixelSize) {
  if (!font_) return false;
  if (*size_ == pixelSize) return true;
  if (libs::fonts().SetFontSize(font_, pixelSize) != 0) return false;
  *size_ = pixelSize;
  return true;
}

int TtfMeasurer::width(std::string_view line) {
  if (line.empty()) return 0;
  scratch_.assign(line);
  int w = 0, h = 0;
  if (libs::fonts().SizeUTF8(font_, scratch_.c_str(), &w, &h) != 0) return 0;
  return w;
}

bool TtfMeasurer::ink(std::string_view line, int* top, int* bottom) {
  if (!decodeUtf8(line, points_)) return false;
  const int ascent = libs::fonts().FontAscent(font_);
  bool any = false;
  for (char32_t c : points_) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (libs::fonts().GlyphMetrics32(font_, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) != 0)
      continue;
    if (maxy <= miny) continue;  // a space: no letter
    const int t = ascent - maxy, b = ascent - miny;
    *top = any ? std::min(*top, t) : t;
    *bottom = any ? std::max(*bottom, b) : b;
    any = true;
  }
  return any;
}

std::size_t TtfMeasurer::pointsNarrowerThan(std::string_view text, int width) {
  scratch_.assign(text);
  int extent = 0, count = 0;
  if (libs::fonts().MeasureUTF8(font_, scratch_.c_str(), width, &extent, &count) != 0) return 0;
  return static_cast<std::size_t>(std::max(count, 0));
}

int TtfMeasurer::lineHeight() { return libs::fonts().FontHeight(font_); }
int TtfMeasurer::lineSkip() { return libs::fonts().FontLineSkip(font_); }

OpenFont::OpenFont(const std::string& file, int pixelSize) {
  std::string why;
  if (!libs::fontCalls(&why)) {
    error_ = "SDL_ttf cannot be loaded: " + why;
    return;
  }
  bytes_ = readText(file).value_or(std::string());
  if (bytes_.empty()) {
    error_ = "font file '" + file + "' cannot be read";
    return;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()));
  font_ = rw ? libs::fonts().OpenFontRW(rw, 1, pixelSize) : nullptr;
  if (!font_) {
    error_ = "font file '" + file + "' cannot be opened: " + TTF_GetError();
    return;
  }
  size_ = pixelSize;
  measurer_ = TtfMeasurer(font_, &size_);
}

OpenFont::~OpenFont() {
  if (font_) libs::fonts().CloseFont(font_);
}

bool OpenFont::hasGlyph(char32_t c) const {
  return font_ && libs::fonts().GlyphIsProvided32(font_, static_cast<Uint32>(c)) != 0;
}

bool decodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size())) return false;
    char32_t c = extra == 0 ? b : b & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xc0) != 0x80) return false;
      c = (c << 6) | (n & 0x3f);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace rt::render_detail
