// The clip list of a sounds folder (sounds.json): each clip name maps to
// where its samples come from. Internal to the audio module.
#pragma once

#include <string>
#include <vector>

namespace rt::audio_detail {

struct ClipSource {
  enum Kind { Synth, Theme, File } kind = Synth;
  std::string name;   // the clip name used by templates
  std::string value;  // recipe name, theme sound name, or file relative to the folder
  float gain = 1;     // applied when the clip is loaded
};

// Reads `<soundsDir>/sounds.json`. Returns false and sets `error` when the
// file is missing or malformed; entries that are well-formed are kept.
bool readSoundList(const std::string& soundsDir, std::vector<ClipSource>& out, std::string& error);

// Full path of a freedesktop theme sound ("camera-shutter") in `themeDir`
// (the game ships the ones it uses); empty when it is not there.
std::string findThemeSound(const std::string& name, const std::string& themeDir);

}  // namespace rt::audio_detail
