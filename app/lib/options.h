// The command line of the pawclinic executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool sandbox = false;
  bool autoplay = false;  // the game plays itself (demo, soak test)
  bool fullscreen = false;
  bool listPictures = false;
  bool listSounds = false;
  bool adInspector = false;  // open the ad inspector at start
  bool realPing = false;    // the connectivity probe sends real ICMP echoes
  int fps = 60;
  std::optional<std::uint64_t> seed;
  std::string dataDir;     // empty: the user's data folder
  std::string assetsDir;   // empty: the source tree's assets
  std::string script;
  std::string stateOut;
  int motionEvery = 0;     // frames between samples of what moves, in the state (0: none)
  std::string frameStats;  // one line per frame: view, update and draw microseconds
  std::string language;    // --lang: a language code for this run ("de"); empty: the player's
  std::optional<double> maxSeconds;  // game seconds
  int windowWidth = 1280;
  int windowHeight = 720;
  // --accelerated: "auto", "on" or "off"; empty: the setting render.accelerated.
  std::string accelerated;
};

struct ParsedOptions {
  Options options;
  // One line naming the option (or argument) that is wrong; empty when the
  // command line is fine.
  std::string error;
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. Options take their value as
// the next argument or after '=' ("--fps 30", "--fps=30").
ParsedOptions parseOptions(const std::vector<std::string>& args);

std::string helpText();
std::string versionText();

}  // namespace app
