#include "core/navigation_manager.h"

#include <string>

#include "core/game_manager.h"
#include "core/parental_gate.h"
#include "core/sound_manager.h"
#include "core/turn_device_notice.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace game {

namespace {

// The stack as "MAINMENU,RECEPTIONView,...", bottom first.
std::string describeStack(const std::vector<GameScene>& stack) {
  std::string out;
  for (GameScene s : stack) {
    if (!out.empty()) out += ',';
    out += toString(s);
  }
  return out;
}

rt::FieldEntry readOnlyField(std::string name, std::function<std::string(const NavigationManager&)> read) {
  rt::FieldEntry e;
  e.name = std::move(name);
  e.kind = rt::FieldKind::String;
  e.bind = [](rt::Component&, const nlohmann::json&, rt::BindContext& ctx) {
    ctx.fail("kept at run time and cannot be set in a template");
  };
  e.describe = [read = std::move(read)](const rt::Component& c) {
    return read(static_cast<const NavigationManager&>(c));
  };
  return e;
}

}  // namespace

const rt::TypeInfo& NavigationManager::staticType() {
  static const rt::TypeInfo info = [] {
    using N = NavigationManager;
    rt::TypeInfo t = rt::TypeBuilder<N>("NavigationManager")
                         .method("OnBackKeyPressed", &N::OnBackKeyPressed)
                         .field("ShowDebugLogs", &N::ShowDebugLogs)
                         .field("launchScene", &N::launchScene)
                         .field("mainMenu", &N::mainMenu)
                         .field("receptionView", &N::receptionView)
                         .field("catView", &N::catView)
                         .field("dogView", &N::dogView)
                         .field("bunnyView", &N::bunnyView)
                         .field("tigerView", &N::tigerView)
                         .field("pandaView", &N::pandaView)
                         .build();
    t.fields.push_back(readOnlyField("navigationStack",
                                     [](const N& n) { return describeStack(n.navigationStack); }));
    t.fields.push_back(readOnlyField("runningScene", [](const N& n) {
      const rt::Object* o = n.runningScene;
      return o ? o->name() : std::string();
    }));
    return t;
  }();
  return info;
}

void NavigationManager::prepare() {
  world().log().info("NavigationManager prepared");
  claimInstance(*this);
}

void NavigationManager::beforeFirstFrame() {
  runningScene = nullptr;
  runningSceneId_ = 0;
  navigationStack.clear();
  SetGameScene(launchScene);
}

void NavigationManager::everyFrame() { OnBackKeyPressed(); }

void NavigationManager::beforeFree() { releaseInstance(*this); }

void NavigationManager::SetGameScene(GameScene scene) {
  const int index = static_cast<int>(scene);
  if (index < 0 || index >= kGameSceneCount) {
    world().log().error("NavigationManager: no view for scene value " + std::to_string(index));
    return;
  }
  const rt::TemplateRef* templates[kGameSceneCount] = {&mainMenu,  &receptionView, &catView, &dogView,
                                                       &bunnyView, &tigerView,     &pandaView};
  const rt::TemplateRef& tmpl = *templates[index];
  // Checked before the running view goes, so that a bad request leaves the
  // player on the screen they were on.
  const rt::TemplateLibrary* lib = world().templates();
  if (tmpl.empty() || !lib || !lib->has(tmpl.name)) {
    world().log().error(std::string("NavigationManager: no view template for ") + toString(scene) +
                        (tmpl.empty() ? "" : " ('" + tmpl.name + "' is not loaded)"));
    return;
  }

  if (runningScene && runningSceneId_ != 0) {
    if (rt::Object* old = world().findObjectById(runningSceneId_)) world().destroy(*old);
  }
  // A spoken line belongs to the screen that said it.
  if (SoundManager* sound = SoundManager::instance()) sound->StopVoice();
  runningScene = nullptr;
  runningSceneId_ = 0;

  rt::Object* view = GetGameSceneInstance(tmpl);
  if (!view) return;
  runningScene = view;
  runningSceneId_ = view->id();
  navigationStack.push_back(scene);
  // The screen stays awake while a patient is treated; at the menu and the
  // reception it may dim and sleep as the system likes.
  if (auto* sys = world().findSystem<rt::SystemServices>())
    sys->setKeepScreenAwake(scene >= GameScene::CATVIEW && scene <= GameScene::PANDAVIEW);
  view->setOn(true);
}

void NavigationManager::ReplaceScene(GameScene scene) { SetGameScene(scene); }

void NavigationManager::ReplaceSceneWithClear(GameScene scene) {
  navigationStack.clear();
  SetGameScene(scene);
}

rt::Object* NavigationManager::GetGameSceneInstance(const rt::TemplateRef& tmpl) {
  if (tmpl.empty()) {
    world().log().error("NavigationManager: empty view template");
    return nullptr;
  }
  try {
    // Created inactive: the caller pushes the scene first, then activates it.
    rt::Object& view = world().instantiate(tmpl.name, nullptr, false);
    view.setName(tmpl.name);
    // Our canvas is the whole window: every view draws through the one
    // letterbox camera of the input module, so no camera is assigned here.
    return &view;
  } catch (const std::exception& e) {
    world().log().error(std::string("NavigationManager: cannot create view '") + tmpl.name + "': " +
                        e.what());
    return nullptr;
  }
}

void NavigationManager::OnBackKeyPressed() {
  if (!world().system<rt::Input>().backKeyDown()) return;
  if (GameManager* gm = GameManager::instance(); gm && gm->isGamePaused) return;
  if (ParentalGate::showing(world())) return;  // the gate takes the key
  if (TurnDeviceNotice::waiting(world())) return;
  if (navigationStack.empty()) return;
  switch (navigationStack.back()) {
    case GameScene::RECEPTIONView:
      navigationStack.clear();
      SetGameScene(GameScene::MAINMENU);
      break;
    case GameScene::CATVIEW:
    case GameScene::DOGVIEW:
    case GameScene::BUNNYVIEW:
    case GameScene::TIGERVIEW:
    case GameScene::PANDAVIEW:
      SetGameScene(GameScene::RECEPTIONView);
      break;
    case GameScene::MAINMENU:
      // The main menu answers the key itself with its quit popup.
      break;
  }
}

}  // namespace game
