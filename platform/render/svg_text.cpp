// SVG text read without a rasteriser: a picture's natural size and plain
// colour from its root element, the text of a part of a picture, and a
// picture without what an opaque rectangle over all of it hides. Layouts
// (Image::sizeToPicture) use the sizes in headless tools too.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/caches.h"
#include "platform/render/render.h"

namespace rt {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The '>' that closes the tag whose text goes on at `from`, skipping quoted
// attribute values (which may hold '>'); npos when the tag never closes.
std::size_t closingBracket(std::string_view text, std::size_t from) {
  char quote = 0;
  for (std::size_t j = from; j < text.size(); ++j) {
    const char c = text[j];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return j;
    }
  }
  return std::string_view::npos;
}

// The attributes of the first <svg ...> start tag, as a string without the
// tag name and the closing '>'; empty when there is none.
std::string_view rootTagAttributes(std::string_view text) {
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      const std::size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos) return {};
      i = end + 3;
      continue;
    }
    if (rest.starts_with("<svg") && rest.size() > 4 && (isSpace(rest[4]) || rest[4] == '>' || rest[4] == '/')) {
      const std::size_t end = closingBracket(rest, 4);
      return end == std::string_view::npos ? std::string_view{} : rest.substr(4, end - 4);
    }
    ++i;
  }
  return {};
}

// Calls `each(name, value, begin, end)` for every attribute of a start
// tag's attribute text, [begin, end) spanning the attribute in it; stops
// when `each` returns false.
template <class F>
void forEachAttribute(std::string_view attrs, F each) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && (isSpace(attrs[i]) || attrs[i] == '/')) ++i;
    const std::size_t nameStart = i;
    while (i < attrs.size() && !isSpace(attrs[i]) && attrs[i] != '=') ++i;
    const std::string_view key = attrs.substr(nameStart, i - nameStart);
    while (i < attrs.size() && isSpace(attrs[i])) ++i;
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
      const std::size_t end = attrs.find(q, i + 1);
      if (end == std::string_view::npos) break;
      value = attrs.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      const std::size_t start = i;
      while (i < attrs.size() && !isSpace(attrs[i])) ++i;
      value = attrs.substr(start, i - start);
    }
    if (!each(key, value, nameStart, i)) return;
  }
}

// Value of attribute `name` in a start tag's attribute text.
std::optional<std::string> attribute(std::string_view attrs, std::string_view name) {
  std::optional<std::string> found;
  forEachAttribute(attrs, [&](std::string_view key, std::string_view value, std::size_t, std::size_t) {
    if (key != name) return true;
    found = std::string(value);
    return false;
  });
  return found;
}

// An SVG length in CSS pixels; relative units (%, em) give nullopt.
std::optional<float> length(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  std::string unit(end);
  while (!unit.empty() && isSpace(unit.back())) unit.pop_back();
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

struct ViewBox {
  double x, y, w, h;
};

std::optional<ViewBox> viewBox(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == ',') c = ' ';
  std::istringstream in(s);
  ViewBox b{};
  if (!(in >> b.x >> b.y >> b.w >> b.h)) return std::nullopt;
  if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.w) || !std::isfinite(b.h) || b.w <= 0 ||
      b.h <= 0)
    return std::nullopt;
  return b;
}

std::optional<Vec2> viewBoxSize(const std::string& text) {
  const auto b = viewBox(text);
  if (!b) return std::nullopt;
  return Vec2{static_cast<float>(b->w), static_cast<float>(b->h)};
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
  if (w && h) return Vec2{*w, *h};
  if (box) {
    if (w) return Vec2{*w, *w * box->y / box->x};
    if (h) return Vec2{*h * box->x / box->y, *h};
    return box;
  }
  return std::nullopt;
}

namespace {

// Every attribute of a start tag's attribute text, in order; nullopt when
// the text does not read as attributes.
std::optional<std::vector<std::pair<std::string, std::string>>> attributes(std::string_view attrs) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  for (;;) {
    while (i < attrs.size() && isSpace(attrs[i])) ++i;
    if (i == attrs.size()) return out;
    const std::size_t nameStart = i;
    while (i < attrs.size() && !isSpace(attrs[i]) && attrs[i] != '=') ++i;
    const std::string_view key = attrs.substr(nameStart, i - nameStart);
    while (i < attrs.size() && isSpace(attrs[i])) ++i;
    if (key.empty() || i == attrs.size() || attrs[i] != '=') return std::nullopt;
    ++i;
    while (i < attrs.size() && isSpace(attrs[i])) ++i;
    if (i == attrs.size() || (attrs[i] != '"' && attrs[i] != '\'')) return std::nullopt;
    const std::size_t end = attrs.find(attrs[i], i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    out.emplace_back(std::string(key), std::string(attrs.substr(i + 1, end - i - 1)));
    i = end + 1;
  }
}

// A plain number ("16", "16.0"); nullopt for anything else.
std::optional<double> plainNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rgb" or "#rrggbb".
std::optional<std::array<std::uint8_t, 4>> hexColour(const std::string& text) {
  if ((text.size() != 4 && text.size() != 7) || text[0] != '#') return std::nullopt;
  std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
  const bool shortForm = text.size() == 4;
  for (int k = 0; k < 3; ++k) {
    const int hi = hexDigit(text[shortForm ? 1 + k : 1 + 2 * k]);
    const int lo = hexDigit(text[shortForm ? 1 + k : 2 + 2 * k]);
    if (hi < 0 || lo < 0) return std::nullopt;
    rgba[k] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return rgba;
}

// Whether the text is <svg ...> <rect .../> </svg>, with nothing else but
// white space; the two tags' attribute texts.
bool svgWithOneRect(std::string_view text, std::string_view* svgAttrs, std::string_view* rectAttrs) {
  auto skipSpace = [&](std::size_t i) {
    while (i < text.size() && isSpace(text[i])) ++i;
    return i;
  };
  auto tag = [&](std::size_t& i, std::string_view name, bool selfClosing) -> std::optional<std::string_view> {
    i = skipSpace(i);
    if (text.substr(i, 1 + name.size()) != std::string(1, '<') + std::string(name)) return std::nullopt;
    i += 1 + name.size();
    const std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) return std::nullopt;
    // A '>' inside a quoted value ends the tag here too: its attributes
    // then do not read, and the picture is not taken for a plain one.
    std::string_view attrs = text.substr(i, close - i);
    const bool closed = !attrs.empty() && attrs.back() == '/';
    if (closed != selfClosing) return std::nullopt;
    if (closed) attrs.remove_suffix(1);
    if (!attrs.empty() && !isSpace(attrs.front())) return std::nullopt;
    i = close + 1;
    return attrs;
  };
  std::size_t i = 0;
  const auto svg = tag(i, "svg", false);
  if (!svg) return false;
  const auto rect = tag(i, "rect", true);
  if (!rect) return false;
  i = skipSpace(i);
  if (text.substr(i, 6) != "</svg>" || skipSpace(i + 6) != text.size()) return false;
  *svgAttrs = *svg;
  *rectAttrs = *rect;
  return true;

}

// The side of a picture that is a square whose side is a power of two
// (so that at every width it is rasterised at, its scale is exact and its
// edges fall on pixel edges); its own width and height, when given, are
// that side.
template <class Attributes>
std::optional<double> powerOfTwoSquare(const Attributes& svg) {
  std::optional<double> side;
  std::optional<std::string> width, height;
  for (const auto& [key, value] : svg) {
    if (key == "xmlns") continue;
    if (key == "viewBox") {
      std::string v = value;
      for (char& c : v)
        if (c == ',') c = ' ';
      std::istringstream in(v);
      double x, y, w, h;
      std::string more;
      if (!(in >> x >> y >> w >> h) || (in >> more) || x != 0 || y != 0 || w != h) return std::nullopt;
      side = w;
    } else if (key == "width") {
      width = value;
    } else if (key == "height") {
      height = value;
    } else {
      return std::nullopt;
    }
  }
  if (!side) return std::nullopt;
  for (const auto& given : {width, height})
    if (given && plainNumber(*given) != side) return std::nullopt;
  const double whole = std::floor(*side);
  if (whole != *side || whole < 1 || whole > 4096 || (static_cast<long>(whole) & (static_cast<long>(whole) - 1)) != 0)
    return std::nullopt;
  return side;
}

// The colour of a rectangle over all of a square of this side, in one
// opaque colour.
template <class Attributes>
std::optional<std::array<std::uint8_t, 4>> fillsSquare(const Attributes& rect, double side) {
  std::optional<std::array<std::uint8_t, 4>> colour;
  bool wide = false, tall = false;
  for (const auto& [key, value] : rect) {
    if (key == "x" || key == "y") {
      if (plainNumber(value) != 0.0) return std::nullopt;
    } else if (key == "width") {
      if (plainNumber(value) != side) return std::nullopt;
      wide = true;
    } else if (key == "height") {
      if (plainNumber(value) != side) return std::nullopt;
      tall = true;
    } else if (key == "fill") {
      colour = hexColour(value);
      if (!colour) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!wide || !tall || !colour) return std::nullopt;
  return colour;
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> svgSolidColour(std::string_view text) {
  std::string_view svgAttrs, rectAttrs;
  if (!svgWithOneRect(text, &svgAttrs, &rectAttrs)) return std::nullopt;
  const auto svg = attributes(svgAttrs);
  const auto rect = attributes(rectAttrs);
  if (!svg || !rect) return std::nullopt;
  const std::optional<double> side = powerOfTwoSquare(*svg);
  if (!side) return std::nullopt;
  return fillsSquare(*rect, *side);
}

namespace render_detail {

std::optional<std::string> svgPart(std::string_view svg, int width, int x, int y, int w, int h) {
  const std::string_view attrs = rootTagAttributes(svg);
  if (attrs.empty() || width <= 0 || w <= 0 || h <= 0) return std::nullopt;
  const auto box = attribute(attrs, "viewBox");
  const auto size = svgNativeSize(svg);
  const auto b = box ? viewBox(*box) : std::nullopt;
  // Only a view box drawn whole and unstretched over the picture maps its
  // units to the picture's pixels by one scale, which the part keeps.
  if (!b || !size) return std::nullopt;
  // Any root attribute beyond the name spaces, the size and the box (one
  // that fits the box otherwise, say) leaves the picture whole.
  bool plainRoot = true;
  forEachAttribute(attrs, [&](std::string_view key, std::string_view, std::size_t, std::size_t) {
    plainRoot = key == "width" || key == "height" || key == "viewBox" || key == "version" || key == "id" ||
                key == "xmlns" || key.substr(0, 6) == "xmlns:";
    return plainRoot;
  });
  if (!plainRoot) return std::nullopt;
  if (std::fabs(size->x / size->y - b->w / b->h) > 1e-4 * (b->w / b->h)) return std::nullopt;
  const double scale = width / b->w;  // pixels a view box unit
  char part[256];
  std::snprintf(part, sizeof part, R"( width="%d" height="%d" viewBox="%.9g %.9g %.9g %.9g")", w, h,
                b->x + x / scale, b->y + y / scale, w / scale, h / scale);
  // The root's other attributes as they were, without its size and box.
  std::string kept;
  std::size_t from = 0;
  forEachAttribute(attrs, [&](std::string_view key, std::string_view, std::size_t begin, std::size_t end) {
    if (key == "width" || key == "height" || key == "viewBox") {
      kept.append(attrs.substr(from, begin - from));
      from = end;
    }
    return true;
  });
  kept.append(attrs.substr(from));
  // A root closed in its own tag (<svg ... />) keeps its slash last.
  std::size_t end = kept.size();
  while (end > 0 && isSpace(kept[end - 1])) --end;
  const bool closed = end > 0 && kept[end - 1] == '/';
  if (closed) kept.erase(end - 1);
  const std::size_t at = static_cast<std::size_t>(attrs.data() - svg.data());
  std::string out;
  out.reserve(svg.size() + sizeof part);
  out.append(svg.substr(0, at));
  out.append(kept);
  out.append(part);
  if (closed) out.append("/");
  out.append(svg.substr(at + attrs.size()));
  return out;
}

namespace {

// One element among the root's children: where it starts and ends in the
// text, its tag name and its start tag's attribute text.
struct TopElement {
  std::size_t begin = 0, end = 0;
  std::string_view name, attrs;
};

// The root's child elements in order (comments and text between them left
// out); nullopt when the text does not read plainly as elements (a
// processing instruction, a CDATA section, tags that do not close).
std::optional<std::vector<TopElement>> topElements(std::string_view svg, std::string_view rootAttrs) {
  std::vector<TopElement> out;
  std::size_t i = static_cast<std::size_t>(rootAttrs.data() - svg.data()) + rootAttrs.size();
  if (i >= svg.size() || svg[i] != '>' || (i > 0 && svg[i - 1] == '/')) return std::nullopt;
  ++i;
  // The end of the tag starting at `at` ('<'), honouring quoted values.
  auto tagEnd = [&](std::size_t at) { return closingBracket(svg, at + 1); };
  int depth = 0;
  TopElement current;
  while ((i = svg.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = svg.substr(i);
    if (rest.starts_with("<!--")) {
      const std::size_t end = svg.find("-->", i + 4);
      if (end == std::string_view::npos) return std::nullopt;
      i = end + 3;
      continue;
    }
    if (rest.starts_with("<!") || rest.starts_with("<?")) return std::nullopt;
    const std::size_t end = tagEnd(i);
    if (end == std::string_view::npos) return std::nullopt;
    if (rest.starts_with("</")) {
      if (depth == 0) return rest.starts_with("</svg") ? std::optional(out) : std::nullopt;
      if (--depth == 0) {
        current.end = end + 1;
        out.push_back(current);
      }
      i = end + 1;
      continue;
    }
    const bool closed = svg[end - 1] == '/';
    std::size_t n = i + 1;
    while (n < end && !isSpace(svg[n]) && svg[n] != '/') ++n;
    if (depth == 0) {
      current = {i, end + 1, svg.substr(i + 1, n - i - 1), svg.substr(n, end - n - (closed ? 1 : 0))};
      if (closed) out.push_back(current);
    }
    if (!closed) ++depth;
    i = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string svgWithoutCovered(std::string_view svg, int width, int height) {
  const std::string_view rootAttrs = rootTagAttributes(svg);
  if (rootAttrs.empty() || width <= 0 || height <= 0) return std::string(svg);
  const auto root = attributes(rootAttrs);
  if (!root) return std::string(svg);
  // A root of its size and box only, drawn exactly `width` x `height`
  // pixels (so rasterised at scale 1), mapping its box by one scale.
  std::optional<ViewBox> box;
  std::optional<double> w, h;
  for (const auto& [key, value] : *root) {
    if (key == "viewBox") box = viewBox(value);
    else if (key == "width") w = plainNumber(value);
    else if (key == "height") h = plainNumber(value);
    else if (!(key == "xmlns" || key.starts_with("xmlns:") || key == "version" || key == "id"))
      return std::string(svg);
  }
  if (!box || w != width || h != height) return std::string(svg);
  // The scale and offset the picture's units are mapped with, in the
  // reader's single precision; one scale both ways, else the box is also
  // centred, and the reckoning below would not hold.
  const float bx = static_cast<float>(box->x), by = static_cast<float>(box->y);
  const float sx = static_cast<float>(width) / static_cast<float>(box->w);
  const float sy = static_cast<float>(height) / static_cast<float>(box->h);
  if (sx != sy) return std::string(svg);
  const float ox = -bx * sx, oy = -by * sy;
  const auto elements = topElements(svg, rootAttrs);
  if (!elements) return std::string(svg);
  // The last child that is a plain rectangle of one opaque colour over
  // every pixel: its left and right edges on or beyond the picture's (a
  // column's cover is its exact area), its top and bottom reaching past the
  // outermost rows' sample lines.
  std::size_t cover = elements->size();
  for (std::size_t k = elements->size(); k-- > 0;) {
    const TopElement& e = (*elements)[k];
    if (e.name != "rect") continue;
    const auto attrs = attributes(e.attrs);
    if (!attrs) continue;
    std::optional<double> x = 0.0, y = 0.0, rw, rh;
    bool opaque = false, plain = true;
    for (const auto& [key, value] : *attrs) {
      if (key == "x") x = plainNumber(value);
      else if (key == "y") y = plainNumber(value);
      else if (key == "width") rw = plainNumber(value);
      else if (key == "height") rh = plainNumber(value);
      else if (key == "fill") opaque = hexColour(value).has_value();
      else plain = false;
    }
    if (!plain || !opaque || !x || !y || !rw || !rh || *rw <= 0 || *rh <= 0) continue;
    const float x0 = static_cast<float>(*x), y0 = static_cast<float>(*y);
    const float x1 = x0 + static_cast<float>(*rw), y1 = y0 + static_cast<float>(*rh);
    const float left = x0 * sx + ox, right = x1 * sx + ox;
    const float top = y0 * sy + oy, bottom = y1 * sy + oy;
    if (left <= 0 && right >= static_cast<float>(width) && top <= 0.05f &&
        bottom >= static_cast<float>(height) - 0.05f && *x <= box->x && *y <= box->y &&
        *x + *rw >= box->x + box->w && *y + *rh >= box->y + box->h) {
      cover = k;
      break;
    }
  }
  if (cover == elements->size()) return std::string(svg);
  // What is drawn before it leaves no pixel of its own: shapes and groups
  // go, anything that may be referred to (an id, a gradient, definitions)
  // stays.
  static constexpr std::string_view kShapes[] = {"rect", "circle", "ellipse", "path", "polygon", "polyline", "line", "g"};
  std::string out;
  out.reserve(svg.size());
  std::size_t from = 0;
  for (std::size_t k = 0; k < cover; ++k) {
    const TopElement& e = (*elements)[k];
    const std::string_view text = svg.substr(e.begin, e.end - e.begin);
    const bool shape = std::find(std::begin(kShapes), std::end(kShapes), e.name) != std::end(kShapes);
    if (!shape || text.find("id=") != std::string_view::npos || text.find("Gradient") != std::string_view::npos ||
        text.find("<defs") != std::string_view::npos || text.find("<style") != std::string_view::npos)
      continue;
    out.append(svg.substr(from, e.begin - from));
    from = e.end;
  }
  out.append(svg.substr(from));
  return out;
}

}  // namespace render_detail

}  // namespace rt
