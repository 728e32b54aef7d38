// The views of the game, the scene names of the patient views, and the
// stored patient index.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

enum class GameScene : int {
  MAINMENU = 0,
  RECEPTIONView = 1,
  CATVIEW = 2,
  DOGVIEW = 3,
  BUNNYVIEW = 4,
  TIGERVIEW = 5,
  PANDAVIEW = 6,
};
inline constexpr int kGameSceneCount = 7;

// "MAINMENU", "RECEPTIONView", ... as written in the enumeration.
const char* toString(GameScene scene);
std::optional<GameScene> gameSceneFromString(std::string_view name);

// Scene names that the patient views write into GameManager::currentScene.
namespace GameUtils {
inline constexpr const char* CAT_VIEW_SCENE = "CatView";
inline constexpr const char* DOG_VIEW_SCENE = "DogView";
inline constexpr const char* BUNNY_VIEW_SCENE = "BunnyView";
inline constexpr const char* Tiger_VIEW_SCENE = "TigerView";
inline constexpr const char* PANDA_VIEW_SCENE = "PandaView";
inline constexpr const char* SALON_MODE_WATERSPRAYER = "Sprayer";
}  // namespace GameUtils

// The stored patient: 0 cat, 1 dog, 2 bunny, 3 tiger, 4 panda.
inline constexpr const char* kAnimalSelectedKey = "AnimalSelected";

}  // namespace game
