// SDL's pointer, touch and key events as the world's input.
//
// Mouse events drive the pointer, and touch drives it through finger
// events (the first finger down until it lifts). The mouse events that SDL
// synthesises from touches (which == SDL_TOUCH_MOUSEID) are ignored, and
// SDL is told not to synthesise touches from the mouse (the renderer sets
// SDL_HINT_MOUSE_TOUCH_EVENTS), so one press never arrives twice.
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>

#include "platform/math/math.h"

namespace rt {

class Input;

namespace render_detail {

class InputTranslation {
 public:
  // What an event asks of the window beyond the world's input.
  enum class Result {
    NotInput,          // not a pointer, touch or key event: for the window
    Taken,             // given to the input (or ignored as a repeat or a duplicate)
    ToggleFullscreen,  // F11 or Alt+Enter
  };
  // Window points to drawable pixels, for mouse positions.
  using ToPixels = std::function<Vec2(float x, float y)>;

  // `drawableW` x `drawableH`: the drawable, which finger positions (0..1
  // across the window) are scaled to.
  Result translate(const SDL_Event& e, Input& input, const ToPixels& toPixels, int drawableW, int drawableH);

 private:
  Result finger(const SDL_Event& e, Input& input, int drawableW, int drawableH);
  static Result key(const SDL_Event& e, Input& input);

  std::optional<SDL_FingerID> finger_;  // the finger that drives the pointer
};

}  // namespace render_detail
}  // namespace rt
