/*
 * Converts between GameScene values and their names through one table indexed by the enum value,
 * so the table's order must follow the enumeration.
 */
#include "core/game_scene.h"

#include <array>

namespace game {

namespace {
constexpr std::array<const char*, kGameSceneCount> kSceneNames = {
    "MAINMENU", "RECEPTIONView", "CATVIEW", "DOGVIEW", "BUNNYVIEW", "TIGERVIEW", "PANDAVIEW",
};
}  // namespace

const char* toString(GameScene scene) {
  const int i = static_cast<int>(scene);
  if (i < 0 || i >= kGameSceneCount) return "?";
  return kSceneNames[static_cast<std::size_t>(i)];
}

std::optional<GameScene> gameSceneFromString(std::string_view name) {
  // The match is exact: "CATVIEW" gives value 2, "CatView" gives nullopt.
  for (int i = 0; i < kGameSceneCount; ++i)
    if (name == kSceneNames[static_cast<std::size_t>(i)]) return static_cast<GameScene>(i);
  return std::nullopt;
}

}  // namespace game
