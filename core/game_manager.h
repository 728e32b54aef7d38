// Shared game state that outlives a single view: which patient view is
// open, what a tool last touched, the last contact point, the pause flag,
// and prefixed debug logging.
#pragma once

#include <string>
#include <vector>

#include "core/singleton.h"
#include "platform/math/math.h"
#include "platform/scene/type_builder.h"

namespace game {

// Sample catalogue entries loaded at start and read by nothing else.
struct CatalogueItem {
  std::string name;
  std::string sprite;
};

class GameManager : public rt::Component, public Singleton<GameManager> {
  RT_COMPONENT(GameManager)
 public:
  bool ShowDebugLogs = false;
  std::vector<CatalogueItem> charactersDataList;
  std::vector<CatalogueItem> hatsDataList;
  std::vector<CatalogueItem> beardStylesDataList;
  std::vector<CatalogueItem> glassesDataList;
  bool isGameFirstLoop = false;
  std::string currentSalonMode;
  std::string currentScene;
  std::string currentItem;
  std::string woundTag;
  // Where the tiger's continuous tool last touched (world position, in
  // reference pixels): the point alone, so that nothing here points into
  // a room once it is freed.
  rt::Vec2 contact;
  CatalogueItem selectedCharacter;
  bool isGamePaused = false;

  // Writes "GameManager >> " + message when ShowDebugLogs is set.
  void LogDebug(const std::string& message);
  void LogErrorDebug(const std::string& message);
  void SetData();

  void prepare() override;
  void beforeFirstFrame() override;
  void becameActive() override;
  void becameInactive() override;
  void beforeFree() override;
};

}  // namespace game
