// A test world on the game's own types and the shipped templates, stepped
// at 60 frames a second. Fixtures derive from it and set up their scene in
// their own SetUp after calling this one's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/game_types.h"
#include "platform/lang/languages.h"
#include "platform/register_platform.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"

namespace game_test {

constexpr double kDt = 1.0 / 60;

class GameWorld : public ::testing::Test {
 protected:
  rt::TypeRegistry types;
  std::shared_ptr<rt::TemplateLibrary> lib;
  std::unique_ptr<rt::World> world;

  void SetUp() override {
    loadTemplates();
    newWorld();
  }
  void TearDown() override { world.reset(); }

  // The platform's and the game's types, and every template under
  // assets/templates.
  void loadTemplates() {
    rt::registerPlatformTypes(types);
    game::registerAllTypes(types);
    lib = std::make_shared<rt::TemplateLibrary>(types);
    lib->loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates");
  }
  // A new, current world on those templates, speaking English from the
  // shipped language tables; the old one goes first.
  void newWorld() {
    world.reset();
    world = std::make_unique<rt::World>();
    world->setTemplates(lib);
    world->makeCurrent();
    const std::string problem = world->system<rt::Languages>().loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/lang");
    if (!problem.empty()) ADD_FAILURE() << problem;
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->step(kDt, kDt);
  }
  // Steps for about `s` seconds (whole frames).
  void seconds(double s) { step(static_cast<int>(s / kDt + 0.5)); }
};

}  // namespace game_test
