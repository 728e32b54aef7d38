// The shipped templates load, and the game scene opens its launch view.
#include <gtest/gtest.h>

#include <memory>

#include "core/game_types.h"
#include "core/navigation_manager.h"
#include "platform/register_platform.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"

namespace {

// Loads the shipped template folder with the platform and game types registered, opens the game
// scene and runs one frame. By then the navigation manager must exist and have the main menu
// running. Types come before templates, and templates before the scene that uses them.
TEST(ShippedTemplates, LoadAndTheGameSceneOpensTheMainMenu) {
  rt::TypeRegistry types;
  rt::registerPlatformTypes(types);
  game::registerAllTypes(types);
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  ASSERT_NO_THROW(lib->loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates"));
  rt::World w;
  w.setTemplates(lib);
  w.setSceneList({"SplashScene", "GameScene"});
  w.loadSceneNow(1);
  w.step(1.0 / 60, 1.0 / 60);
  auto* nav = game::NavigationManager::instance();
  ASSERT_NE(nav, nullptr);
  ASSERT_NE(nav->runningScene, nullptr);
  EXPECT_EQ(nav->runningScene->name(), "MainView");
}

}  // namespace
