// Every template the game ships loads with the game's components, and the
// designers' sandbox answers a tool dragged onto its target.
#include <gtest/gtest.h>

#include "core/game_types.h"
#include "platform/register_platform.h"
#include "platform/scene/journal.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "screens/sandbox/sandbox_view.h"

namespace {

struct GameTypes {
  rt::TypeRegistry reg;
  GameTypes() {
    rt::registerPlatformTypes(reg);
    game::registerAllTypes(reg);
  }
};

TEST(ShippedTemplates, AllLoad) {
  GameTypes types;
  rt::TemplateLibrary lib(types.reg);
  EXPECT_NO_THROW(lib.loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates"));
  EXPECT_TRUE(lib.has("SandboxView"));
}

TEST(Sandbox, ToolOnTargetSoundsAndSparkles) {
  GameTypes types;
  auto lib = std::make_shared<rt::TemplateLibrary>(types.reg);
  lib->loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates");
  rt::World w;
  w.setTemplates(lib);
  auto& view = w.instantiate("SandboxView");
  for (int i = 0; i < 10; ++i) w.step(1.0 / 60, 1.0 / 60);
  auto& input = w.system<rt::Input>();
  const rt::Vec3 from = view.findDescendant("tool")->worldPosition();
  const rt::Vec3 to = view.findDescendant("target")->worldPosition();
  input.pointerDownWorld(from.xy());
  w.step(1.0 / 60, 1.0 / 60);
  for (int i = 1; i <= 20; ++i) {
    input.pointerMoveWorld(from.xy() + (to.xy() - from.xy()) * (i / 20.f));
    w.step(1.0 / 60, 1.0 / 60);
  }
  input.pointerUpWorld(to.xy());
  for (int i = 0; i < 5; ++i) w.step(1.0 / 60, 1.0 / 60);
  EXPECT_EQ(view.find<game::SandboxView>()->touches, 1);
  auto& journal = w.system<rt::Journal>();
  EXPECT_TRUE(journal.has("cue", "PlayCollisionSound"));
  EXPECT_TRUE(journal.has("particle", "star"));
  EXPECT_NEAR(view.findDescendant("tool")->worldPosition().x, from.x, 0.01) << "the tool goes back";
}

}  // namespace
