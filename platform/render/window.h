// The window a game is shown in, and SDL's video session under it.
//
// `SdlSession` starts SDL's video subsystem (or, headless without a video
// driver, its events) and SDL_ttf, and checks that SDL_image is there, for
// as long as a renderer lives. `Window` opens the window, refuses a display
// driver that shows nothing, toggles full screen, maps window points to
// drawable pixels, keeps the screen awake when asked, and shows frames drawn
// into a surface of our own (a window without an accelerated renderer).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/render.h"

namespace rt {

class Log;

namespace render_detail {

class SdlSession {
 public:
  // Throws std::runtime_error naming what could not be started.
  explicit SdlSession(bool headless);
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

 private:
  Uint32 flags_ = 0;
};

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The margin colour around the canvas, and of a window before its first frame.
constexpr SDL_Color kBarColour{14, 16, 22, 255};

class Window {
 public:
  // Opens the window (options.width x options.height points, resizable, full
  // screen when asked, with its icon); throws std::runtime_error when there
  // is no display or the window cannot be opened.
  Window(const WindowOptions& options, Log& log);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* get() const { return window_.get(); }
  // The window's drawable size in pixels (HiDPI: more than its points).
  void pixelSize(int* w, int* h) const { SDL_GetWindowSizeInPixels(window_.get(), w, h); }
  // A point of the window (in points) in drawable pixels of a w x h drawable.
  Vec2 toPixels(float x, float y, int drawableW, int drawableH) const;
  // The X11 display (an Xlib Display*) the window is on; null on any other
  // window system.
  void* x11Display() const;
  void toggleFullscreen();
  // Lets the screen dim and sleep, or keeps it lit; SDL is told only on a change.
  void keepScreenAwake(bool awake);
  // The next frame shown hands the display every row, not only those that
  // changed (after a resize, or when the window was uncovered).
  void showWholeNext() { showWhole_ = true; }
  // Shows a frame drawn into a surface of our own, or into one over the
  // window's own pixels; null: none drawn yet (the margin colour).
  void show(const SDL_Surface* frame);

 private:
  void showInPlace(const SDL_Surface& frame, bool whole);

  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  Log& log_;
  std::optional<bool> screenAwake_;      // what SDL was last told
  SDL_Surface* shownSurface_ = nullptr;  // the window's surface last shown on
  // Its pixels, kept as an address only: SDL frees that surface when the
  // window takes another size, so it is compared, never read through.
  void* shownPixels_ = nullptr;
  bool showWhole_ = true;                // the window needs every pixel again
  // A frame drawn in the window's own surface: each row's hash as last
  // handed to the display, to hand over only the rows that changed.
  std::vector<std::uint64_t> rowHashes_;
};

}  // namespace render_detail
}  // namespace rt
