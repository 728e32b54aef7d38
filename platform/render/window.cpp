#include "platform/render/window.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/log/log.h"
#include "platform/drawing_libraries/drawing_libraries.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Last: it brings Xlib's macros (None, Bool...).
#include <SDL_syswm.h>
#endif

namespace rt::render_detail {

SdlSession::SdlSession(bool headless) {
  if (headless) setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    flags_ = SDL_INIT_VIDEO;
  } else if (headless && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {
    // The software target needs no video driver; events still flow.
    flags_ = SDL_INIT_EVENTS;
  } else {
    throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
  }
  // SDL_image and SDL_ttf are loaded by now, or being loaded (the engine
  // asks for them early): a renderer does not start without them.
  std::string why;
  const libs::FontCalls* ttf = libs::fontCalls(&why);
  if (!ttf) {
    SDL_QuitSubSystem(flags_);
    throw std::runtime_error("cannot start SDL_ttf: " + why);
  }
  if (ttf->Init() != 0) {
    SDL_QuitSubSystem(flags_);
    throw std::runtime_error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
  }
  if (!libs::imageCalls(&why)) {
    ttf->Quit();
    SDL_QuitSubSystem(flags_);
    throw std::runtime_error("cannot start SDL_image: " + why);
  }
}

SdlSession::~SdlSession() {
  libs::fonts().Quit();
  SDL_QuitSubSystem(flags_);
}

Window::Window(const WindowOptions& options, Log& log) : log_(log) {
  // Without a display SDL falls back to drivers that show nothing; a
  // window nobody can see is an error, not a game.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                 std::strcmp(driver, "evdev") == 0) &&
      !(asked && std::strcmp(asked, driver) == 0))
    throw std::runtime_error("no display to open a window on (set DISPLAY, or run with --headless)");
  const int w = std::max(options.width, 1), h = std::max(options.height, 1);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, w, h, flags));
  if (!window_) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_.get(), 320, 180);
  if (!options.iconFile.empty()) {
    if (SDL_Surface* icon = libs::image().Load(options.iconFile.c_str())) {
      SDL_SetWindowIcon(window_.get(), icon);
      SDL_FreeSurface(icon);
    } else {
      log_.warning("window icon '" + options.iconFile + "' cannot be loaded: " + IMG_GetError());
    }
  }
}

Vec2 Window::toPixels(float x, float y, int drawableW, int drawableH) const {
  // HiDPI: window points to drawable pixels.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_.get(), &ww, &wh);
  if (ww <= 0 || wh <= 0) return {x, y};
  return {x * drawableW / static_cast<float>(ww), y * drawableH / static_cast<float>(wh)};
}

void* Window::x11Display() const {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_.get(), &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#endif
  return nullptr;
}

namespace {

// A row's pixels hashed, four lanes of pixel pairs at a time: a row that
// changed gives another hash (but for odds of one in 2^64).
std::uint64_t rowHash(const std::uint32_t* row, int pixels) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  auto mix = [](std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * k;
    return h ^ (h >> 29);
  };
  std::uint64_t lane[4] = {1, 2, 3, 4};
  int i = 0;
  for (; i + 8 <= pixels; i += 8) {
    std::uint64_t w[4];
    std::memcpy(w, row + i, sizeof w);
    for (int l = 0; l < 4; ++l) lane[l] = mix(lane[l], w[l]);
  }
  for (; i < pixels; ++i) lane[0] = mix(lane[0], row[i]);
  return mix(mix(mix(lane[0], lane[1]), lane[2]), lane[3]);
}

}  // namespace

// The frame is already in the window's pixels: only the band of rows whose
// hash changed since the last frame shown is handed to the display.
void Window::showInPlace(const SDL_Surface& frame, bool whole) {
  const std::size_t rows = static_cast<std::size_t>(frame.h);
  if (rowHashes_.size() != rows) {
    rowHashes_.assign(rows, 0);
    whole = true;
  }
  int top = frame.h, bottom = -1;
  for (int y = 0; y < frame.h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(frame.pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * frame.pitch);
    const std::uint64_t h = rowHash(row, frame.w);
    if (!whole && h == rowHashes_[static_cast<std::size_t>(y)]) continue;
    rowHashes_[static_cast<std::size_t>(y)] = h;
    top = std::min(top, y);
    bottom = y;
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_.get());
  } else if (bottom >= top) {
    const SDL_Rect band{0, top, frame.w, bottom - top + 1};
    SDL_UpdateWindowSurfaceRects(window_.get(), &band, 1);
  }
}

void Window::toggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::keepScreenAwake(bool awake) {
  if (screenAwake_ == awake) return;
  screenAwake_ = awake;
  if (awake) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

// Row by row where the window holds 32-bit pixels of the same layout, else
// through SDL's blit (scaled for a frame of the size before, drawn just
// ahead of a resize). Handing the pixels to the display costs more than
// drawing most frames, so row by row only the band of rows that changed
// since the frame shown before is handed over (all of them after a resize
// or when the window was uncovered).
void Window::show(const SDL_Surface* frame) {
  // A frame drawn in the window's surface, which SDL replaces once the
  // window has taken another size (the next SDL_GetWindowSurface frees
  // it): not shown, and not read; the renderer draws the next one in the
  // new surface.
  if (frame && shownPixels_ && frame->pixels == shownPixels_) {
    int w = 0, h = 0;
    pixelSize(&w, &h);
    if (w != frame->w || h != frame->h) {
      showWhole_ = true;
      return;
    }
  }
  SDL_Surface* shown = SDL_GetWindowSurface(window_.get());
  if (!shown) {
    log_.warnOnce("window-surface", std::string("frames cannot be shown: the window has no surface: ") + SDL_GetError());
    return;
  }
  const Uint32 format = shown->format->format;
  const bool whole = showWhole_ || shown != shownSurface_;
  showWhole_ = false;
  shownSurface_ = shown;
  shownPixels_ = shown->pixels;
  if (frame && frame->pixels == shown->pixels) {
    showInPlace(*frame, whole);
    return;
  }
  rowHashes_.clear();
  if (!frame) {
    SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, kBarColour.r, kBarColour.g, kBarColour.b));
  } else if (shown->w == frame->w && shown->h == frame->h &&
             (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888)) {
    const SDL_Surface& from = *frame;
    if (SDL_MUSTLOCK(shown) && SDL_LockSurface(shown) != 0) return;
    const std::size_t bytes = static_cast<std::size_t>(from.w) * 4;
    int top = from.h, bottom = -1;
    for (int y = 0; y < from.h; ++y) {
      char* to = static_cast<char*>(shown->pixels) + static_cast<std::ptrdiff_t>(y) * shown->pitch;
      const char* row = static_cast<const char*>(from.pixels) + static_cast<std::ptrdiff_t>(y) * from.pitch;
      if (!whole && std::memcmp(to, row, bytes) == 0) continue;
      std::memcpy(to, row, bytes);
      top = std::min(top, y);
      bottom = y;
    }
    if (SDL_MUSTLOCK(shown)) SDL_UnlockSurface(shown);
    if (!whole) {
      const SDL_Rect band{0, top, from.w, bottom - top + 1};
      if (bottom >= top) SDL_UpdateWindowSurfaceRects(window_.get(), &band, 1);
      return;
    }
  } else {
    SDL_BlitScaled(const_cast<SDL_Surface*>(frame), nullptr, shown, nullptr);
  }
  SDL_UpdateWindowSurface(window_.get());
}

}  // namespace rt::render_detail
