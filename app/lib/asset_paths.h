// Where the game's read-only files are: beside the program in an installed
// tree (<bin>/../share/pawclinic), else the source and build folders of a
// development build.
#pragma once

#include <string>
#include <vector>

namespace app {

struct AssetLayout {
  std::string assetsDir;   // templates/, config/, sounds/sounds.json
  std::string bundledDir;  // what the build makes or copies: pictures/, fonts/,
                           // sounds/freedesktop/, icon.png
  bool installed = false;  // found beside the program
};

// The installed tree <programDir>/<relative> when it holds templates/;
// else the development folders (`sourceAssets` for what is written by
// hand, `buildAssets` for what the build makes) when the source's
// templates/ is there; else the installed tree all the same, so that the
// error about a missing template folder names where the game looked.
AssetLayout findAssets(const std::string& programDir, const std::string& relative,
                       const std::string& sourceAssets, const std::string& buildAssets);

// findAssets for the running program (its folder from SDL) and the
// folders compiled into this build; worked out once.
const AssetLayout& gameAssets();

// The text font: the first .ttf or .otf file, by name, in <dir>/fonts of
// the first folder that has one. Empty when none has.
std::string findFont(const std::vector<std::string>& dirs);

}  // namespace app
