// The browser's entry point. A page cannot be blocked, so the game's frames
// run from the browser's animation frames (emscripten_set_main_loop)
// rather than from the blocking loop of the desktop's main. The command
// line comes from the page's address (cmake/web/pre.js); the page hears of
// each new view and of the end of the run through hooks on Module.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "app/lib/condition.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

EM_JS(int, pawclinicFramesPerCall, (), { return Module.pawclinicSpeed || 1; });

// Module.pawclinicViews lists each view with the frame and the time (ms
// since the page started loading) it was first run at; the first entry is
// the first frame.
EM_JS(void, pawclinicViewShown, (const char* view, int frame), {
  var shown = {view : UTF8ToString(view), frame : frame, time : performance.now()};
  (Module.pawclinicViews = Module.pawclinicViews || []).push(shown);
  if (Module.onViewShown) Module.onViewShown(shown);
});

EM_JS(void, pawclinicEnded, (int code), {
  Module.pawclinicExitCode = code;
  if (Module.pawclinicPersist) Module.pawclinicPersist();
  if (Module.onGameEnd) Module.onGameEnd(code);
});

struct WebRun {
  std::unique_ptr<app::Session> session;
  int framesPerCall = 1;  // more than one: a scenario replayed faster than real time
  int frames = 0;
  std::string view = "-";
};

WebRun* current = nullptr;

void end(int code) {
  emscripten_cancel_main_loop();
  current->session.reset();  // closes the engine: the save is written
  pawclinicEnded(code);
  delete current;
  current = nullptr;
}

void browserFrame() {
  if (!current) return;
  for (int i = 0; i < current->framesPerCall; ++i) {
    const bool last = i + 1 == current->framesPerCall;
    if (!current->session->frame(last)) {
      end(current->session->finish());
      return;
    }
    ++current->frames;
    if (std::string view = app::runningViewName(); view != current->view) {
      current->view = view;
      pawclinicViewShown(view.c_str(), current->frames);
    }
  }
}

}  // namespace

// Testers' hooks, for the browser test's own hands (touches): where an
// object stands on the canvas, and whether a scenario condition holds now.
extern "C" {

// "x y": the object's position in CSS pixels from the canvas's top left;
// "" when there is no game or no such object.
EMSCRIPTEN_KEEPALIVE const char* pawclinic_where(const char* name) {
  static std::string answer;
  answer.clear();
  if (!current || !name) return answer.c_str();
  rt::World& world = current->session->world();
  rt::Object* obj = app::findScenarioObject(world, name);
  if (!obj) return answer.c_str();
  const rt::Vec3 at = obj->worldPosition();
  const rt::Vec2 pixels = world.system<rt::Input>().camera().worldToScreen({at.x, at.y});
  const double ratio = emscripten_get_device_pixel_ratio();
  answer = std::to_string(pixels.x / ratio) + " " + std::to_string(pixels.y / ratio);
  return answer.c_str();
}

// 1: the condition holds, 0: it does not, -1: it cannot be read or checked
// (the reason in the console).
EMSCRIPTEN_KEEPALIVE int pawclinic_holds(const char* condition) {
  if (!current || !condition) return -1;
  try {
    const app::Evaluation e =
        app::evaluate(app::parseCondition(condition), current->session->world(), app::Marks{});
    if (!e.problem.empty()) {
      emscripten_log(EM_LOG_ERROR, "pawclinic: %s: %s", condition, e.problem.c_str());
      return -1;
    }
    return e.ok ? 1 : 0;
  } catch (const std::exception& error) {
    emscripten_log(EM_LOG_ERROR, "pawclinic: %s: %s", condition, error.what());
    return -1;
  }
}

}  // extern "C"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = 0;
  app::SessionTweaks tweaks;
  tweaks.fixedStepWithScript = true;  // scripts replay exactly, at any speed
  auto session = app::Session::start(args, code, tweaks);
  if (!session) {
    pawclinicEnded(code);
    return code;
  }
  current = new WebRun{std::move(session), pawclinicFramesPerCall()};
  // 0: at the browser's own frame rate (requestAnimationFrame).
  emscripten_set_main_loop(browserFrame, 0, 1);
  return 0;
}
