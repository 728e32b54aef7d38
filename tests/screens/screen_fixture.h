// A world running the shipped templates and settings, with helpers to step
// time, tap objects by name and read what was heard and opened.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/navigation_manager.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "tests/game_world.h"

namespace screens_test {

using game_test::kDt;

class ScreenWorld : public game_test::GameWorld {
 protected:
  double t0 = 0;  // time mark set by mark()
  bool withGate = false;  // set before fresh() to keep the parental gate on

  void SetUp() override {
    loadTemplates();
    // The patient views that are still missing open as empty stand-ins.
    for (const char* v : {"CatView", "DogView", "BunnyView", "TigerView", "PandaView"})
      if (!lib->has(v)) lib->addText(v, "{}");
    fresh();
  }

  // A new world on the same templates (a fresh installation unless
  // preferences are set before the scene is opened).
  void fresh() {
    newWorld();
    world->setSceneList({"SplashScene", "GameScene"});
    world->system<rt::SystemServices>().loadConfig(std::string(TEST_SOURCE_DIR) +
                                                   "/assets/config/settings.json");
    // These tests check the screens' own behaviour; the grown-ups' gate in
    // front of it has tests of its own.
    if (!withGate) world->system<rt::SystemServices>().setConfig("parentalGate.enabled", "false");
  }
  void openGame() {
    world->loadSceneNow(1);
    step();
    auto* n = nav();
    ASSERT_NE(n, nullptr);
    const std::pair<rt::TemplateRef*, const char*> patients[] = {
        {&n->catView, "CatView"}, {&n->dogView, "DogView"}, {&n->bunnyView, "BunnyView"},
        {&n->tigerView, "TigerView"}, {&n->pandaView, "PandaView"}};
    for (auto [ref, name] : patients)
      if (ref->empty()) *ref = {name};
  }

  game::NavigationManager* nav() { return game::NavigationManager::instance(); }
  std::string view() {
    auto* n = nav();
    return n && n->runningScene ? n->runningScene->name() : std::string();
  }
  rt::Object* find(const std::string& name) { return world->findObject(name); }
  rt::Object& get(const std::string& name) {
    rt::Object* o = find(name);
    if (!o) throw std::runtime_error("no object '" + name + "'");
    return *o;
  }
  rt::Preferences& prefs() { return world->system<rt::Preferences>(); }
  rt::SystemServices& sys() { return world->system<rt::SystemServices>(); }

  void mark() { t0 = world->clock().time(); }
  // Steps until `seconds` after the mark.
  void until(double seconds) {
    while (world->clock().time() - t0 < seconds - 1e-9) step();
  }
  void tap(const std::string& name) {
    const rt::Vec3 p = get(name).worldPosition();
    auto& in = world->system<rt::Input>();
    in.pointerDownWorld(p.xy());
    in.pointerUpWorld(p.xy());
    step();
  }
  void back() {
    world->system<rt::Input>().backKey();
    step();
  }
  int cues(const std::string& cue) {
    int n = 0;
    for (auto& e : world->system<rt::Journal>().entries()) n += e.channel == "cue" && e.value == cue;
    return n;
  }
  std::vector<std::string> opened() { return sys().openedURLs(); }
};

}  // namespace screens_test
