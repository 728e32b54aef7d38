/*
 * Turns the clip list in sounds.json into clip records, and measures how long recorded sounds last
 * by reading their headers instead of decoding them. The three functions in namespace rt each read
 * the list again on every call and keep nothing between calls. They ignore the result of
 * readSoundList, so one bad entry doesn't hide the good ones. For spoken clips the path runs from
 * the list entry to a file in the voice folder, and from there to the WAV or Ogg reader, chosen by
 * extension.
 */
#include "platform/audio/sound_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/json/json_read.h"

namespace rt::audio_detail {

// Appends to out without clearing it. A bad entry is skipped and the loop goes on, so a false
// result can still come with usable clips, and error then describes the last bad entry found.
bool readSoundList(const std::string& soundsDir, std::vector<ClipSource>& out, std::string& error) {
  const std::string file = (std::filesystem::path(soundsDir) / "sounds.json").string();
  std::ifstream in(file);
  if (!in) {
    error = file + ": not found";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const JsonRead read = readJson(ss.str());
  const nlohmann::json& doc = read.value;
  if (!read.ok()) {
    error = file + ": " + read.problem;
    return false;
  }
  if (!doc.is_object()) {
    error = file + ": not a JSON object of clips";
    return false;
  }
  bool ok = true;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const nlohmann::json& v = it.value();
    ClipSource c;
    c.name = it.key();
    // Counts how many source keys hold a string. None and several are both refused, so kind and
    // value can't depend on the order in which the keys are tried. A value that isn't an object
    // also ends up with zero.
    int kinds = 0;
    for (auto [key, kind] : {std::pair{"synth", ClipSource::Synth}, std::pair{"theme", ClipSource::Theme},
                             std::pair{"file", ClipSource::File},
                             std::pair{"voice", ClipSource::Voice}}) {
      if (v.is_object() && v.contains(key) && v[key].is_string()) {
        c.kind = kind;
        c.value = v[key].get<std::string>();
        ++kinds;
      }
    }
    if (kinds != 1) {
      error = file + ": clip '" + c.name +
              "' needs exactly one of \"synth\", \"theme\", \"file\" or \"voice\"";
      ok = false;
      continue;
    }
    // Only objects get this far, because anything else has already failed the count above. Without
    // a "gain" key the clip keeps its default of 1.
    if (v.contains("gain")) {
      const auto gain = jsonFloat(v["gain"]);
      if (!gain) {
        error = file + ": clip '" + c.name + "': \"gain\" must be a number";
        ok = false;
        continue;
      }
      c.gain = *gain;
    }
    out.push_back(std::move(c));
  }
  return ok;
}

// Walks the RIFF chunks until "data" and divides its bytes by the byte rate from "fmt ". With a
// rate of 88200, 44100 data bytes give 0.5 seconds.
double wavSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  // WAV numbers are little-endian. Putting them together byte by byte gives the same result on any
  // host.
  auto u32 = [](const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  };
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return -1;
  std::error_code ec;
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (ec) return -1;
  std::uint32_t byteRate = 0;
  // Chunks one after another: "fmt " gives the bytes a second, "data" the
  // samples. A writer that could not go back to fill in the data size
  // leaves it too big; what the file holds is the limit.
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) return -1;
    const std::uint32_t size = u32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
      byteRate = u32(fmt + 8);
      // Skips what is left of a longer "fmt " chunk. RIFF pads chunks to an even length, so an odd
      // size takes one more byte; without it the next header would be read one byte off.
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      // The rate is still zero if "data" comes before "fmt ", and there is nothing to divide by.
      if (byteRate == 0) return -1;
      const auto at = static_cast<std::uintmax_t>(in.tellg());
      const std::uintmax_t held = fileSize > at ? fileSize - at : 0;
      return static_cast<double>(std::min<std::uintmax_t>(size, held)) / byteRate;
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
  }
  return -1;
}

double oggSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Goes through unsigned char so that bytes above 127 don't turn negative.
  auto u8 = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])); };
  auto le = [&](std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | u8(at + static_cast<std::size_t>(k));
    return v;
  };
  // The first page holds the identification header: its packet starts
  // after the page header (27 bytes) and the segment table.
  if (bytes.size() < 28 || bytes.compare(0, 4, "OggS") != 0) return -1;
  // Byte 26 counts the segments, and the table has one byte for each. With one segment the packet
  // starts at 28.
  const std::size_t packet = 27 + u8(26);
  if (bytes.size() < packet + 16 || bytes.compare(packet, 7, "\x01vorbis") != 0) return -1;
  // The packet holds a 7-byte signature, a 4-byte version and a channel byte, which puts the
  // sample rate at offset 12.
  const std::uint64_t rate = le(packet + 12, 4);
  if (rate == 0) return -1;
  // The last page's granule position is the number of samples.
  const std::size_t last = bytes.rfind("OggS");
  if (last == std::string::npos || last + 14 > bytes.size()) return -1;
  const std::uint64_t samples = le(last + 6, 8);
  // All bits set is Ogg's mark for a page on which no packet ends, so it gives no position.
  if (samples == ~std::uint64_t{0}) return -1;
  return static_cast<double>(samples) / static_cast<double>(rate);
}

std::string findThemeSound(const std::string& name, const std::string& dir) {
  // A name is a plain file stem; anything that could walk out of the
  // folder is refused.
  if (name.empty() || dir.empty() || name.find('/') != std::string::npos ||
      name.find("..") != std::string::npos)
    return {};
  for (const char* ext : {".oga", ".ogg", ".wav"}) {  // in this order
    const std::filesystem::path p = std::filesystem::path(dir) / (name + ext);
    // With an error code, a folder that can't be read counts as "not there" instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

}  // namespace rt::audio_detail

namespace rt {

std::map<std::string, double> spokenClipSeconds(const std::string& soundsDir,
                                                const std::string& voiceDir) {
  std::vector<audio_detail::ClipSource> list;
  std::string error;
  audio_detail::readSoundList(soundsDir, list, error);
  std::map<std::string, double> seconds;
  for (auto& c : list) {
    if (c.kind != audio_detail::ClipSource::Voice) continue;
    const std::string path = audio_detail::findThemeSound(c.value, voiceDir);
    // Skips lines with no recording, whose path is empty, and keeps the subtraction below from
    // wrapping around.
    if (path.size() < 4) continue;
    const bool wav = path.compare(path.size() - 4, 4, ".wav") == 0;
    if (const double s = wav ? audio_detail::wavSeconds(path) : audio_detail::oggSeconds(path); s >= 0)
      seconds[c.name] = s;
  }
  return seconds;
}

// Maps each spoken clip to the name of its line, whether or not a recording exists.
std::map<std::string, std::string> voiceLines(const std::string& soundsDir) {
  std::vector<audio_detail::ClipSource> list;
  std::string error;
  audio_detail::readSoundList(soundsDir, list, error);
  std::map<std::string, std::string> lines;
  for (auto& c : list)
    if (c.kind == audio_detail::ClipSource::Voice) lines[c.name] = c.value;
  return lines;
}

std::set<std::string> clipNames(const std::string& soundsDir) {
  std::vector<audio_detail::ClipSource> list;
  std::string error;
  audio_detail::readSoundList(soundsDir, list, error);
  std::set<std::string> names;
  for (auto& c : list) names.insert(c.name);
  return names;
}

}  // namespace rt
