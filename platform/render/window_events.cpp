/*
 * Drains SDL's queue and passes each event to whatever must answer it. poll feeds the events one
 * by one to handle, which deals with quitting, saving and lost textures, hands window events to
 * windowEvent and gives the rest to the input translation. The closing flag is never cleared, so
 * once set, later polls return false too.
 */
#include "platform/render/window_events.h"

#include "platform/render/window.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace rt::render_detail {

bool WindowEvents::poll(World& world, Window* window, Listener& listener) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(world, window, listener, e);
  return !closed_;
}

void WindowEvents::handle(World& world, Window* window, Listener& listener, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      return;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_TERMINATING:
      // A phone may stop or end the game without another frame: the save
      // goes to the disk now.
      if (auto* prefs = world.findSystem<Preferences>()) prefs->save();
      return;
    case SDL_WINDOWEVENT:
      windowEvent(world, window, listener, e.window);
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      listener.texturesLost(world);
      return;
    default:
      break;
  }
  // Read for each input event, not once per poll, so input that follows a resize in the same queue
  // is not converted with a size read before it.
  int w = 0, h = 0;
  listener.drawableSize(&w, &h);
  const auto toPixels = [&](float x, float y) { return window ? window->toPixels(x, y, w, h) : Vec2{x, y}; };
  if (input_.translate(e, world.system<Input>(), toPixels, w, h) == InputTranslation::Result::ToggleFullscreen &&
      window)
    window->toggleFullscreen();
}

void WindowEvents::windowEvent(World& world, Window* window, Listener& listener, const SDL_WindowEvent& e) {
  switch (e.event) {
    // SDL sends SIZE_CHANGED ahead of each RESIZED, so drawableResized can run twice for one
    // resize.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      if (window) window->showWholeNext();
      listener.drawableResized(world);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (window) window->showWholeNext();
      listener.uncovered();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      // SDL may repeat a focus state; listeners hear each change once.
      const bool now = e.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      // An empty optional differs from both true and false, so the first focus event is reported
      // whichever it is.
      if (focused_ != now) {
        focused_ = now;
        world.system<SystemServices>().focusChanged(now);
      }
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      closed_ = true;
      break;
  }
}

}  // namespace rt::render_detail
