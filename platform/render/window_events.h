// The event loop: SDL's pending events, read once a frame.
//
// Pointer, touch and keys go to the world's Input (InputTranslation); the
// window's own events are answered here: closing, the focus (told to
// SystemServices once per change), the app going to the background (the
// save is written at once), and what concerns the drawing (a resize, the
// window uncovered, textures lost) is handed to the renderer.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/render/input_translation.h"

namespace rt {

class World;

namespace render_detail {

class Window;

class WindowEvents {
 public:
  // What the renderer does about the events that concern its drawing.
  class Listener {
   public:
    virtual void drawableSize(int* w, int* h) const = 0;
    // The window changed size (its next frame is shown whole).
    virtual void drawableResized(World& world) = 0;
    // The window was uncovered: it shows its last frame again, even while
    // frames are held.
    virtual void uncovered() = 0;
    // SDL lost the textures' contents: they are made again when next drawn.
    virtual void texturesLost(World& world) = 0;

   protected:
    ~Listener() = default;
  };

  // Reads every pending event. `window`: null headless. False once the
  // window (or the system) asked the game to close.
  bool poll(World& world, Window* window, Listener& listener);

 private:
  void handle(World& world, Window* window, Listener& listener, const SDL_Event& e);
  void windowEvent(World& world, Window* window, Listener& listener, const SDL_WindowEvent& e);

  InputTranslation input_;
  std::optional<bool> focused_;
  bool closed_ = false;
};

}  // namespace render_detail
}  // namespace rt
