// Small hands: every button and every tool in the shipped templates is
// touched within at least 96 x 96 px at 1280 x 720 (144 reference pixels,
// about 16 mm on a 10-inch tablet), as the game's input measures it with
// the shipped settings. Popups that scale in are measured open. The sizes
// are listed in the test's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/engine.h"
#include "core/game_types.h"
#include "platform/register_platform.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace {

// 96 px of a 1280 x 720 window, in reference pixels (1920 x 1080).
constexpr float kSmallestSide = 96.f * 1920.f / 1280.f;

struct Target {
  std::string path;
  rt::Vec2 picture;  // the rectangle in the world
  rt::Vec2 touch;    // where it is touched
};

std::string pathOf(const rt::Object& o) {
  return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

// Popups and texts that scale in from nothing are measured at full size.
void open(rt::Object& o) {
  rt::Vec3 s = o.localScale();
  if (s.x == 0 || s.y == 0) o.setLocalScale({s.x == 0 ? 1 : s.x, s.y == 0 ? 1 : s.y, 1});
  for (rt::Object* c : o.children()) open(*c);
}

void collect(rt::Object& o, const rt::Input& input, std::vector<Target>& out) {
  const auto* img = o.find<rt::Image>();
  if (img && img->touchable && rt::Input::worksWithFinger(o)) {
    const rt::Affine m = o.worldMatrix();
    const rt::Vec2 picture{std::fabs(o.size().x) * std::hypot(m.a, m.c),
                           std::fabs(o.size().y) * std::hypot(m.b, m.d)};
    out.push_back({pathOf(o), picture, input.touchArea(o)});
  }
  for (rt::Object* c : o.children()) collect(*c, input, out);
}

TEST(TouchSizes, EveryButtonAndToolIsBigEnoughForSmallFingers) {
  rt::TypeRegistry reg;
  rt::registerPlatformTypes(reg);
  game::registerAllTypes(reg);
  auto lib = std::make_shared<rt::TemplateLibrary>(reg);
  lib->loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates");

  rt::World w;
  w.setTemplates(lib);
  auto& services = w.system<rt::SystemServices>();
  services.loadConfig(std::string(TEST_SOURCE_DIR) + "/assets/config/settings.json");
  auto& input = w.system<rt::Input>();
  input.setMinTouchSize([&services] { return app::minTouchSize(services); });

  std::vector<Target> targets;
  for (const std::string& name : lib->names()) {
    if (name == "SandboxView") continue;  // the designers' own room
    rt::Object& root = w.instantiate(name);
    open(root);
    collect(root, input, targets);
    w.destroy(root);
    w.step(0, 0);
  }
  ASSERT_GT(targets.size(), 50u) << "the rooms' tools and the screens' buttons";

  std::ostringstream list;
  list << "picture (w x h)   touched (w x h)   reference pixels\n";
  for (const Target& t : targets) {
    list << t.picture.x << " x " << t.picture.y << "   " << t.touch.x << " x " << t.touch.y << "   " << t.path
         << "\n";
    EXPECT_GE(std::min(t.touch.x, t.touch.y), kSmallestSide - 0.5f)
        << t.path << " is touched within " << t.touch.x << " x " << t.touch.y;
  }
  std::cout << list.str();
}

// With the setting at 0 the pictures alone are touched, as they are drawn.
TEST(TouchSizes, TheMinimumIsOneSettingAway) {
  rt::World w;
  auto& services = w.system<rt::SystemServices>();
  auto& input = w.system<rt::Input>();
  input.setMinTouchSize([&services] { return app::minTouchSize(services); });
  rt::Object& button = w.createObject("button");
  button.setSize({90, 200});
  button.setHasRect(true);
  button.attach<rt::Image>();
  button.attach<rt::Button>();
  rt::Object& picture = w.createObject("picture");
  picture.setLocalPosition({400, 0, 0});
  picture.setSize({90, 90});
  picture.setHasRect(true);
  picture.attach<rt::Image>();

  EXPECT_EQ(input.touchArea(button), (rt::Vec2{144, 200}));
  EXPECT_EQ(input.hitTest({60, 0}), &button) << "beside the narrow picture, within the touch area";
  EXPECT_EQ(input.touchArea(picture), (rt::Vec2{90, 90})) << "a picture nobody works with keeps its size";
  EXPECT_EQ(input.hitTest({460, 0}), nullptr);

  for (const char* bad : {"much", "-5", "5000"}) {
    services.setConfig("touch.minSize", bad);
    EXPECT_EQ(input.touchArea(button).x, 144) << bad;
  }
  services.setConfig("touch.minSize", "0");
  EXPECT_EQ(input.touchArea(button), (rt::Vec2{90, 200}));
  EXPECT_EQ(input.hitTest({60, 0}), nullptr);
}

}  // namespace
