// The browser's entry point. A page cannot be blocked, so the game's frames
// run from the browser's animation frames (emscripten_set_main_loop)
// rather than from the blocking loop of the desktop's main. The command
// line comes from the page's address (cmake/web/pre.js); the page hears of
// each new view and of the end of the run through hooks on Module. The
// language comes from the browser's list of languages, and the spoken lines
// of each language the game speaks are fetched when it first speaks it.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "app/lib/condition.h"
#include "platform/lang/languages.h"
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

// The browser's languages, best first (navigator.languages, else its one
// language), one a line, into `out` (at most `size` bytes with the final 0).
EM_JS(void, pawclinicBrowserLanguages, (char* out, int size), {
  var nav = typeof navigator !== "undefined" ? navigator : {};
  var tags = nav.languages && nav.languages.length ? Array.from(nav.languages) : [nav.language || ""];
  tags = tags.filter(function (t) { return typeof t === "string" && /^[A-Za-z0-9-]{1,35}$/.test(t); });
  var text = "";
  for (var i = 0; i < tags.length && text.length + tags[i].length + 1 < size; ++i) text += tags[i] + "\n";
  stringToUTF8(text, out, size);
});

// Asks the page for a language's spoken lines (cmake/web/pre.js); it calls
// pawclinic_voices_arrived once they are in the file system.
EM_JS(void, pawclinicWantVoices, (const char* code), {
  if (Module.pawclinicWantVoices) Module.pawclinicWantVoices(UTF8ToString(code));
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

std::vector<std::string> browserLanguages() {
  char text[1024] = {};
  pawclinicBrowserLanguages(text, sizeof text);
  std::vector<std::string> tags;
  std::string tag;
  for (const char* c = text; *c; ++c) {
    if (*c != '\n') tag += *c;
    else if (!tag.empty()) tags.push_back(std::move(tag)), tag.clear();
  }
  return tags;
}

// The spoken lines of the language spoken now, and of each one chosen
// later, are asked for; the page fetches each pack once.
void askForVoices(rt::World& world) {
  rt::Languages& languages = world.system<rt::Languages>();
  if (!languages.loaded()) return;
  pawclinicWantVoices(languages.current().c_str());
  languages.onChange([](const std::string& code) { pawclinicWantVoices(code.c_str()); });
}

// Testers' hooks, for the browser test's own hands (touches): where an
// object stands on the canvas, and whether a scenario condition holds now.
// And the page's word that a language's spoken lines have arrived.
extern "C" {

// The lines of `code` are in the file system now: the game takes them up if
// it still speaks that language (else when it is chosen again).
EMSCRIPTEN_KEEPALIVE void pawclinic_voices_arrived(const char* code) {
  if (!current || !code) return;
  if (current->session->world().system<rt::Languages>().current() == code) current->session->reloadVoices();
}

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
  tweaks.preferredLanguages = browserLanguages();
  auto session = app::Session::start(args, code, tweaks);
  if (!session) {
    pawclinicEnded(code);
    return code;
  }
  current = new WebRun{std::move(session), pawclinicFramesPerCall()};
  askForVoices(current->session->world());
  // 0: at the browser's own frame rate (requestAnimationFrame).
  emscripten_set_main_loop(browserFrame, 0, 1);
  return 0;
}
