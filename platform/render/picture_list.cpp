/*
 * Turns a folder's SVG pictures into a text list of their facts, and reads that list back so the
 * pictures need not be parsed again. On the writing side, each picture's facts become one line,
 * and the sorted lines replace the old list through a temporary file. On the reading side, each
 * line is checked strictly into an entry, and one bad line rejects the whole list. An entry is to
 * be used only after its size and time have been compared with the picture file. Both sides must
 * agree on the order and form of the six words in a line.
 */
#include "platform/render/picture_list.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/math/parse_number.h"
#include "platform/render/caches.h"
#include "platform/render/render.h"

namespace rt::render_detail {

namespace fs = std::filesystem;

// Whether a part can be rasterised is found by trying it on one small sample, so this costs more
// than reading the size.
std::optional<PictureFacts> pictureFacts(std::string_view svgText) {
  const auto size = svgNativeSize(svgText);
  if (!size) return std::nullopt;
  return PictureFacts{*size, svgPart(svgText, 64, 0, 0, 8, 8).has_value(), svgSolidColour(svgText)};
}

namespace {

// A float printed so that reading it back gives the same float: its exact
// value as a double, to the digits that tell doubles apart.
std::string exactNumber(float v) {
  // For example, 0.1f is written as 0.10000000149011612.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", static_cast<double>(v));
  return text;
}

std::optional<double> number(const std::string& word) {
  double v = 0;
  // The whole word must be used up, so "12px" fails although it starts with a number.
  const auto [end, ec] = fromChars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "-" (not of one colour) or "#rrggbbaa".
bool readColour(const std::string& word, std::optional<std::array<std::uint8_t, 4>>& out) {
  if (word == "-") {
    out.reset();
    return true;
  }
  if (word.size() != 9 || word[0] != '#') return false;
  std::array<std::uint8_t, 4> rgba{};
  // Each pass takes two digits after the '#': in "#ff8000ff", k = 1 reads '8' and '0', giving 8 *
  // 16 + 0 = 128.
  for (int k = 0; k < 4; ++k) {
    const int hi = hexDigit(word[1 + 2 * k]), lo = hexDigit(word[2 + 2 * k]);
    if (hi < 0 || lo < 0) return false;
    rgba[k] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  out = rgba;
  return true;
}

// One entry's line; the reason it does not read, or "".
std::string readEntry(const std::string& line, std::string& name, ListedPicture& entry) {
  std::istringstream in(line);
  std::string w, h, bytes, croppable, colour, more;
  // Reading a seventh word must fail, so a line with anything extra is refused too.
  if (!(in >> name >> w >> h >> bytes >> croppable >> colour) || (in >> more))
    return "expected: name width height bytes croppable colour";
  const auto width = number(w), height = number(h), size = number(bytes);
  if (!width || !height || *width <= 0 || *height <= 0) return "the size '" + w + " " + h + "' is not two positive numbers";
  if (!size || *size < 0 || *size != std::floor(*size)) return "the byte count '" + bytes + "' is not a whole number";
  if (croppable != "0" && croppable != "1") return "croppable is '" + croppable + "', not 0 or 1";
  if (!readColour(colour, entry.facts.plain)) return "the colour '" + colour + "' is neither - nor #rrggbbaa";
  entry.facts.natural = {static_cast<float>(*width), static_cast<float>(*height)};
  entry.facts.croppable = croppable == "1";
  entry.bytes = static_cast<std::uintmax_t>(*size);
  return "";
}

}  // namespace

std::string describePictures(const std::string& folder, int* count) {
  std::vector<std::string> lines;
  forEachSvg(folder, [&](const std::string& name, const std::string& svg) {
    const auto facts = pictureFacts(svg);
    if (!facts) return;
    char colour[12] = "-";
    if (facts->plain) {
      const auto& c = *facts->plain;
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x%02x", c[0], c[1], c[2], c[3]);
    }
    // listedIsCurrent compares this byte count with the file's size on disk, so the two must count
    // the same bytes.
    lines.push_back(name + " " + exactNumber(facts->natural.x) + " " + exactNumber(facts->natural.y) + " " +
                    std::to_string(svg.size()) + " " + (facts->croppable ? "1" : "0") + " " + colour + "\n");
  });
  // Sorting makes the text independent of the order in which the folder is visited.
  std::sort(lines.begin(), lines.end());
  if (count) *count = static_cast<int>(lines.size());
  std::string out =
      "# The pictures of this folder, written by the build: what a start needs to know of each\n"
      "# without reading it. A picture missing here, or changed since, is read from its file.\n"
      "# name width height bytes croppable colour\n";
  for (const auto& l : lines) out += l;
  return out;
}

bool writePictureList(const std::string& folder, std::string* error, int* count) {
  const fs::path file = fs::path(folder) / kPictureListFile;
  fs::path temp = file;
  temp += ".part";
  const std::string text = describePictures(folder, count);
  {
    // The inner block closes the stream before the rename, since Windows may refuse to move an
    // open file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out write errors still hidden by buffering, before the old list is
    // replaced.
    if (!out.flush()) {
      if (error) *error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<PictureList> readPictureList(const std::string& folder, std::string* problem) {
  if (problem) problem->clear();
  const fs::path file = fs::path(folder) / kPictureListFile;
  std::error_code ec;
  PictureList list;
  // Taken before the text is read: if the list is replaced in between, the earlier time only makes
  // listedIsCurrent stricter.
  list.written = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  const auto text = readText(file.string());
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    std::string name;
    ListedPicture entry;
    if (std::string why = readEntry(line, name, entry); !why.empty()) {
      if (problem) *problem = file.string() + ":" + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    }
    // When a name appears twice, the later line wins.
    list.pictures[name] = entry;
  }
  return list;
}

bool listedIsCurrent(const PictureList& list, const ListedPicture& entry, const std::string& file) {
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(file, ec);
  if (ec || bytes != entry.bytes) return false;
  const auto time = fs::last_write_time(file, ec);
  // With a list written at 12:00:00, a picture dated 12:00:01 still passes and one dated 12:00:02
  // does not.
  return !ec && time <= list.written + std::chrono::seconds(1);
}

}  // namespace rt::render_detail
