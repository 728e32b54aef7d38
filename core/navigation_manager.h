// The screen model: one view alive at a time, created from its template,
// a stack of the views opened, and the back key.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/game_scene.h"
#include "core/singleton.h"
#include "platform/scene/type_builder.h"

namespace game {

class NavigationManager : public rt::Component, public Singleton<NavigationManager> {
  RT_COMPONENT(NavigationManager)
 public:
  bool ShowDebugLogs = false;
  std::map<std::string, std::vector<GameScene>> navigationStacks;
  // Every view opened since the stack was last cleared, bottom first.
  std::vector<GameScene> navigationStack;
  GameScene launchScene = GameScene::MAINMENU;
  rt::TemplateRef mainMenu, receptionView, catView, dogView, bunnyView, tigerView, pandaView;
  rt::Ref<rt::Object> runningScene;

  void SetGameScene(GameScene scene);
  void ReplaceScene(GameScene scene);
  void ReplaceSceneWithClear(GameScene scene);
  rt::Object* GetGameSceneInstance(const rt::TemplateRef& tmpl);
  void OnBackKeyPressed();

  void prepare() override;
  void beforeFirstFrame() override;
  void everyFrame() override;
  void beforeFree() override;

 private:
  // The live view is looked up by id before it is destroyed: a scene load
  // may already have freed it.
  rt::ObjectId runningSceneId_ = 0;
};

}  // namespace game
