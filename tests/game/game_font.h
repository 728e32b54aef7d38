// The font file the game draws with, found the way the game finds it: in
// the hand-written assets first, then in what the build copies (the font
// the build may cut down to the letters the languages use).
#pragma once

#include <string>

#include "app/lib/asset_paths.h"

namespace game_test {

inline std::string gameFont() {
  return app::findFont({std::string(TEST_SOURCE_DIR) + "/assets", std::string(TEST_BUILD_DIR) + "/assets"});
}

}  // namespace game_test
