// Natural sizes of SVG pictures, read from the root element without a
// window or a rasteriser, so that layouts (Image::sizeToPicture) work in
// headless tools too.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace rt {

namespace {

// Turns SVG text into a width and height with a light scan instead of an XML parser. svgNativeSize
// cuts out the attribute text of the root tag, looks up width, height and viewBox in it, and
// converts each to numbers; a value that is absent or unusable becomes nullopt, so the next source
// can take over. loadPictureSizes runs this over a folder and passes each size found to the
// catalogue. Nothing is kept between calls.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The attributes of the first <svg ...> start tag, as a string without the
// tag name and the closing '>'; empty when there is none.
std::string_view rootTagAttributes(std::string_view text) {
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    std::string_view rest = text.substr(i);
    // Comments are skipped whole, so an <svg> tag written inside one is not taken for the root; an
    // unterminated comment ends the search.
    if (rest.starts_with("<!--")) {
      const std::size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos) return {};
      i = end + 3;
      continue;
    }
    // The character after the name must end it, so a longer name such as <svgfoo is passed over.
    // The size check comes first because rest[4] does not exist when the text stops at "<svg".
    if (rest.starts_with("<svg") && rest.size() > 4 && (isSpace(rest[4]) || rest[4] == '>' || rest[4] == '/')) {
      // Attribute values may hold '>' only inside quotes.
      char quote = 0;
      for (std::size_t j = 4; j < rest.size(); ++j) {
        const char c = rest[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          return rest.substr(4, j - 4);
        }
      }
      return {};
    }
    ++i;
  }
  return {};
}

// Value of attribute `name` in a start tag's attribute text.
std::optional<std::string> attribute(std::string_view attrs, std::string_view name) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && (isSpace(attrs[i]) || attrs[i] == '/')) ++i;
    const std::size_t nameStart = i;
    while (i < attrs.size() && !isSpace(attrs[i]) && attrs[i] != '=') ++i;
    const std::string_view key = attrs.substr(nameStart, i - nameStart);
    while (i < attrs.size() && isSpace(attrs[i])) ++i;
    // A name without '=' has no value; i already stands at the next name or the end, so the scan
    // goes on from there.
    if (i >= attrs.size() || attrs[i] != '=') {
      if (key.empty()) ++i;  // stray character: skip it
      continue;
    }
    ++i;
    while (i < attrs.size() && isSpace(attrs[i])) ++i;
    if (i >= attrs.size()) break;
    std::string_view value;
    if (attrs[i] == '"' || attrs[i] == '\'') {
      const char q = attrs[i];
      // Only the same kind of quote closes the value, so the other kind may appear inside it.
      const std::size_t end = attrs.find(q, i + 1);
      if (end == std::string_view::npos) break;
      value = attrs.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      const std::size_t start = i;
      while (i < attrs.size() && !isSpace(attrs[i])) ++i;
      value = attrs.substr(start, i - start);
    }
    // The whole name must match, case included: "stroke-width" does not answer for "width". The
    // first match wins.
    if (key == name) return std::string(value);
  }
  return std::nullopt;
}

// An SVG length in CSS pixels; relative units (%, em) give nullopt.
std::optional<float> length(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  std::string unit(end);
  while (!unit.empty() && isSpace(unit.back())) unit.pop_back();
  // Stays 0 for a unit not listed below, which marks the length as unusable. For example "72pt"
  // gives 72 * 96 / 72 = 96 pixels, while "100%" leaves k at 0.
  double k = 0;
  if (unit.empty() || unit == "px") k = 1;
  else if (unit == "pt") k = 96.0 / 72.0;
  else if (unit == "pc") k = 16;
  else if (unit == "in") k = 96;
  else if (unit == "cm") k = 96 / 2.54;
  else if (unit == "mm") k = 96 / 25.4;
  const double px = v * k;
  if (k == 0 || !std::isfinite(px) || px <= 0) return std::nullopt;
  return static_cast<float>(px);
}

std::optional<Vec2> viewBoxSize(const std::string& text) {
  std::string s = text;
  // Numbers may be separated by commas or spaces: "0,0,200,100" reads the same as "0 0 200 100".
  // All four must parse, though only the last two are used.
  for (char& c : s)
    if (c == ',') c = ' ';
  std::istringstream in(s);
  double x, y, w, h;
  if (!(in >> x >> y >> w >> h)) return std::nullopt;
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return std::nullopt;
  return Vec2{static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace

std::optional<Vec2> svgNativeSize(std::string_view svgText) {
  const std::string_view attrs = rootTagAttributes(svgText);
  if (attrs.empty()) return std::nullopt;
  std::optional<float> w, h;
  if (auto a = attribute(attrs, "width")) w = length(*a);
  if (auto a = attribute(attrs, "height")) h = length(*a);
  std::optional<Vec2> box;
  if (auto a = attribute(attrs, "viewBox")) box = viewBoxSize(*a);
  // Two usable lengths win even when their aspect differs from the viewBox's.
  if (w && h) return Vec2{*w, *h};
  if (box) {
    // With width 50 and a 200 x 100 viewBox the height is 50 * 100 / 200 = 25. The divisor cannot
    // be zero, since viewBoxSize rejects sizes that are not positive.
    if (w) return Vec2{*w, *w * box->y / box->x};
    if (h) return Vec2{*h * box->x / box->y, *h};
    return box;
  }
  return std::nullopt;
}

int loadPictureSizes(const std::string& picturesDir, SpriteCatalog& catalog) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (picturesDir.empty() || !fs::is_directory(picturesDir, ec)) return 0;
  int recorded = 0;
  // The error_code overloads report failures without throwing; a failed step ends the loop and the
  // sizes recorded so far stay.
  for (fs::directory_iterator it(picturesDir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".svg" || !it->is_regular_file(ec)) continue;
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be opened leaves the text empty, which gives no size, so it is neither
    // recorded nor counted.
    if (auto size = svgNativeSize(text.str())) {
      catalog.sizeToPicture(p.stem().string(), *size);
      ++recorded;
    }
  }
  return recorded;
}

}  // namespace rt
