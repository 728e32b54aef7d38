/*
 * Turns one SDL event at a time into pointer, back or key calls on the input, and tells the caller
 * whether it was consumed, is left to the window or asks for a fullscreen switch. The finger
 * holding the pointer is the only state kept between events.
 */
#include "platform/render/input_translation.h"

#include "platform/ui/ui.h"

namespace rt::render_detail {

InputTranslation::Result InputTranslation::translate(const SDL_Event& e, Input& input, const ToPixels& toPixels,
                                                     int drawableW, int drawableH) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Other mouse buttons are consumed without effect, so the caller does not get them as window
      // events.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return Result::Taken;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        input.pointerDown(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      else
        input.pointerUp(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      return Result::Taken;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return Result::Taken;
      input.pointerMove(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return Result::Taken;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      return finger(e, input, drawableW, drawableH);
    case SDL_KEYDOWN:
      return key(e, input);
    // Key releases land here too, so the input hears only of presses.
    default:
      return Result::NotInput;
  }
}

InputTranslation::Result InputTranslation::finger(const SDL_Event& e, Input& input, int drawableW, int drawableH) {
  // Finger positions are 0..1 across the window, i.e. across the drawable.
  const Vec2 at{e.tfinger.x * drawableW, e.tfinger.y * drawableH};
  if (e.type == SDL_FINGERDOWN) {
    if (finger_) return Result::Taken;  // a second finger does not move the pointer
    finger_ = e.tfinger.fingerId;
    input.pointerDown(at);
  } else if (finger_ == e.tfinger.fingerId) {
    if (e.type == SDL_FINGERMOTION) {
      input.pointerMove(at);
    } else {
      input.pointerUp(at);
      // The next finger to land can now take the pointer; one already down stays ignored, since an
      // empty finger_ equals no id.
      finger_.reset();
    }
  }
  return Result::Taken;
}

InputTranslation::Result InputTranslation::key(const SDL_Event& e, Input& input) {
  // Without this, holding F11 would keep toggling fullscreen.
  if (e.key.repeat) return Result::Taken;
  const SDL_Keycode key = e.key.keysym.sym;
  // F11 returns here, so the F1 to F12 range below never passes it on.
  if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
    return Result::ToggleFullscreen;
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK)
    input.backKey();
  else if (key >= SDLK_F1 && key <= SDLK_F12)
    input.keyPress(SDL_GetKeyName(key));
  return Result::Taken;
}

}  // namespace rt::render_detail
