// The list of picture sizes: what a window needs to know of every picture
// of a folder before it draws one (its natural size, whether a part of it
// can be rasterised, whether it is of one colour), written by the build
// into the folder (`sizes.txt`), so that a start reads one small file
// instead of every picture. An entry describes its picture as long as the
// file keeps its size in bytes and is not newer than the list; a picture
// the list does not describe (one a designer just added or changed) is
// read from its file, as it was before there was a list.
//
// The file: '#' lines are comments; every other line is
//   <name> <width> <height> <bytes> <croppable 0|1> <colour #rrggbbaa or ->
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/math.h"

namespace rt::render_detail {

inline constexpr const char* kPictureListFile = "sizes.txt";

// What the cache needs to know of a picture, from its SVG text.
struct PictureFacts {
  Vec2 natural;
  bool croppable = false;                            // svgPart can rasterise a part of it
  std::optional<std::array<std::uint8_t, 4>> plain;  // svgSolidColour
};
// nullopt when the text gives the picture no size.
std::optional<PictureFacts> pictureFacts(std::string_view svgText);

struct ListedPicture {
  PictureFacts facts;
  std::uintmax_t bytes = 0;  // the file's size when the list was written
};

struct PictureList {
  std::map<std::string, ListedPicture> pictures;
  std::filesystem::file_time_type written;  // the list file's own time
};

// The list's text for every readable <name>.svg of `folder` that has a size.
std::string describePictures(const std::string& folder, int* count = nullptr);
// Writes <folder>/sizes.txt (replacing it whole); false with the reason.
bool writePictureList(const std::string& folder, std::string* error, int* count = nullptr);
// Reads <folder>/sizes.txt. nullopt when there is none (`problem` empty) or
// when a line does not read (`problem` names the file, the line and why).
std::optional<PictureList> readPictureList(const std::string& folder, std::string* problem);
// Whether the entry still describes `file`: the same size in bytes, and not
// written more than a second after the list was.
bool listedIsCurrent(const PictureList& list, const ListedPicture& entry, const std::string& file);

}  // namespace rt::render_detail
