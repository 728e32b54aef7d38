// The clip list of a sounds folder (sounds.json): each clip name maps to
// where its samples come from. Internal to the audio module.
#pragma once

#include <string>
#include <vector>

namespace rt::audio_detail {

struct ClipSource {
  enum Kind { Synth, Theme, File, Voice } kind = Synth;
  std::string name;   // the clip name used by templates
  // recipe name, theme sound name, file relative to the folder, or the name
  // of a spoken line (a clip the build speaks into the voice folder)
  std::string value;
  float gain = 1;     // applied when the clip is loaded
};

// Reads `<soundsDir>/sounds.json`. Returns false and sets `error` when the
// file is missing or malformed; entries that are well-formed are kept.
bool readSoundList(const std::string& soundsDir, std::vector<ClipSource>& out, std::string& error);

// The length in seconds of the samples of a WAV file, or -1 when it cannot
// be read or is not a WAV file.
double wavSeconds(const std::string& path);

// The length in seconds of an Ogg Vorbis file (its last page's sample
// position over the rate its first header gives), or -1 when it cannot be
// read or is not Ogg Vorbis.
double oggSeconds(const std::string& path);

// Full path of a sound named by its plain file stem in `dir` (.oga, .ogg
// or .wav): a freedesktop theme sound ("camera-shutter", the game ships the
// ones it uses) or a spoken line ("card-cat"). Empty when it is not there or
// the name is not a plain stem.
std::string findThemeSound(const std::string& name, const std::string& dir);

}  // namespace rt::audio_detail
