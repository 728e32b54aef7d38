// A patient view on its real template, opened the way the game opens it:
// the game scene first, then the navigation to the patient's room. The
// view's fixture derives from PatientWorld<View, Scene> and adds only what
// is its own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/navigation_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/journal.h"
#include "platform/ui/ui.h"
#include "tests/game_world.h"
#include "treatment/applicator_listener.h"

namespace game_test {

template <class View, game::GameScene Scene>
class PatientWorld : public GameWorld {
 protected:
  View* view = nullptr;
  // Seconds stepped after the view is made, before the test starts: by
  // default the view's set-up has run and the scene name is written.
  double settleSeconds = 0.2;

  void SetUp() override {
    GameWorld::SetUp();
    world->instantiate("GameScene");
    step();
    game::NavigationManager::instance()->SetGameScene(Scene);
    step();
    view = game::NavigationManager::instance()->runningScene->template find<View>();
    ASSERT_NE(view, nullptr);
    if (settleSeconds > 0) seconds(settleSeconds);
  }

  rt::Object* find(const std::string& name) { return view->object().findDescendant(name); }
  rt::Object& obj(const std::string& name) {
    rt::Object* o = find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  game::ApplicatorListener& listener(const std::string& tool) {
    return *obj(tool).template find<game::ApplicatorListener>();
  }
  // The tool's listener as if the tool had just touched the target.
  void touch(const std::string& tool, const std::string& target) {
    rt::Contact c;
    c.other = &obj(target);
    listener(tool).onContactBegin(c);
  }
  bool active(const std::string& name) { return obj(name).isOn(); }
  bool colliderOn(const std::string& name) {
    return obj(name).template find<rt::BoxCollider>()->enabled();
  }
  float alpha(const std::string& name) { return obj(name).template find<rt::Image>()->alpha(); }
  game::GameManager& gm() { return *game::GameManager::instance(); }

  static bool near(rt::Vec3 a, rt::Vec3 b) { return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f; }
  bool near(const std::string& name, const std::string& point) {
    return near(obj(name).worldPosition(), obj(point).worldPosition());
  }

  // The journal: how many entries so far, and how many of one kind since `from`.
  std::size_t journalMark() { return world->template system<rt::Journal>().entries().size(); }
  int count(const std::string& channel, const std::string& value, std::size_t from = 0) {
    int n = 0;
    const auto& e = world->template system<rt::Journal>().entries();
    for (std::size_t i = from; i < e.size(); ++i) n += e[i].channel == channel && e[i].value == value;
    return n;
  }
  // A sound loop's state, "on" or "off".
  std::string loop(const std::string& name) {
    return world->template system<rt::Journal>().state("loop." + name, "off");
  }
  // Fails the test with the first error line the world logged.
  bool loggedErrors() {
    for (auto& l : world->log().lines())
      if (l.level == rt::LogLevel::Error) {
        ADD_FAILURE() << l.text;
        return true;
      }
    return false;
  }
};

}  // namespace game_test
