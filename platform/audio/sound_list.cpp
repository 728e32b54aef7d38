#include "platform/audio/sound_list.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/json/json_read.h"

namespace rt::audio_detail {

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

std::string findThemeSound(const std::string& name, const std::string& dir) {
  // A name is a plain file stem; anything that could walk out of the
  // folder is refused.
  if (name.empty() || dir.empty() || name.find('/') != std::string::npos ||
      name.find("..") != std::string::npos)
    return {};
  for (const char* ext : {".oga", ".ogg", ".wav"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / (name + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

}  // namespace rt::audio_detail

namespace rt {

std::set<std::string> clipNames(const std::string& soundsDir) {
  std::vector<audio_detail::ClipSource> list;
  std::string error;
  audio_detail::readSoundList(soundsDir, list, error);
  std::set<std::string> names;
  for (auto& c : list) names.insert(c.name);
  return names;
}

}  // namespace rt
