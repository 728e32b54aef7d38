// The window (or the headless software target) and the drawing of a world:
// the 1920 x 1080 reference canvas letterboxed into the window, images with
// their sprite, colour, fill, rotation and scale, texts, button press looks,
// and screen capture to PNG.
#pragma once

#include <array>
#include <cstdint>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/capture/capture.h"
#include "platform/math/math.h"
#include "platform/scene/world.h"

namespace rt {

class SpriteCatalog;

// Whether a window asks for an accelerated (GPU) renderer: on, off, or auto
// (only where the machine has a GPU to serve it, see renderer_choice.h).
// Without one, frames are drawn by our own routines and handed to the window.
enum class AcceleratedRenderer { Auto, On, Off };
// "auto", "on" or "off"; nullopt for anything else.
std::optional<AcceleratedRenderer> parseAcceleratedRenderer(std::string_view text);

struct WindowOptions {
  bool headless = false;      // SDL's dummy video driver, software renderer, no window
  int width = 1280;           // window size in screen points
  int height = 720;
  bool fullscreen = false;
  AcceleratedRenderer accelerated = AcceleratedRenderer::Auto;  // a window only
  std::string title = "Paw Clinic";
  std::string picturesDir;    // rendered-at-load SVG pictures (<name>.svg)
  // Where large rasterised pictures are kept between runs, so that the next
  // run reads them back instead of rasterising them again; empty: nowhere.
  std::string pictureStoreDir;
  std::string fontFile;       // a TTF/OTF font; empty: texts are not drawn (one warning)
  std::string iconFile;       // the window's icon (PNG); empty: none
  // Headless frames are drawn straight into the target's pixels where that
  // gives exactly SDL's pixels, faster; with this set, every draw goes
  // through SDL's renderer calls (tests compare the two).
  bool drawThroughSdl = false;
  // Headless runs that draw only now and then (a photo, a screenshot) size
  // each picture from its file when first asked for; others (a window, a
  // headless run drawing and timing every frame) read every picture of the
  // folder at start, so that no frame reads a file.
  bool picturesReadWhenAsked = false;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Opens the window or the headless target; throws std::runtime_error with
  // a clear message when it cannot.
  static std::unique_ptr<Renderer> create(const WindowOptions& options, World& world);

  // Moves pending window events into the world's Input and SystemServices
  // (pointer, touch, back key, focus, resize, fullscreen toggle). Returns
  // false when the window asked to close.
  virtual bool pollEvents(World& world) = 0;
  // Draws the world and presents the frame.
  virtual void render(World& world) = 0;
  // Writes the last drawn frame to a PNG file at the drawable size (the
  // window's size unless the display is HiDPI). Failures (nothing drawn
  // yet, an unwritable path) return false with a message, never throw.
  virtual bool screenshot(const std::string& pngPath, std::string* error) = 0;
  // Copies the last drawn frame as 24-bit RGB at the drawable size; false
  // with a message when there is none.
  virtual bool readFrame(Picture& out, std::string* error) = 0;
  // Between frames that follow each other without the idle time a window's
  // frames have (headless): while a new view is held back for its pictures,
  // gives the workers rasterising them up to `upTo` before the next frame.
  virtual void idle(std::chrono::microseconds upTo) { (void)upTo; }
  // Between a window's frames: while a new view is held back for its
  // pictures, waits for them until `until`; true when nothing it waits for
  // is on its way any more, so that the next frame may begin at once and
  // show the view, instead of at the next tick. False (at once when nothing
  // is held) otherwise.
  virtual bool waitWhileHeld(std::chrono::steady_clock::time_point until) {
    (void)until;
    return false;
  }
  // Brings the window to the front where the desktop allows it (another
  // start of the game asked for it); nothing without a window.
  virtual void bringToFront() {}
  // For a headless run's frames that are not drawn, now and then: when the
  // views change, starts the workers on the pictures that would cover the
  // whole window once shown, so that a photo taken later in the view does
  // not rasterise them while the game waits.
  virtual void lookAhead(World& world) { (void)world; }
  // How many textures and rasterised pictures the renderer has let go
  // before their time since it started, to stay within the bounds of what
  // it keeps (each drawn again later costs a frame its pixels); the frame
  // statistics count them per frame.
  virtual std::uint64_t earlyReleases() const { return 0; }
};

// Natural size of a picture in reference pixels, from its root <svg>
// element: width and height (px or unitless; pt, pc, mm, cm and in are
// converted at 96 per inch), else the viewBox size. One of width/height
// alone takes the other from the viewBox's aspect. Nothing usable: nullopt.
std::optional<Vec2> svgNativeSize(std::string_view svgText);

// The colour of a picture that is one opaque colour wherever and at
// whatever width it is rasterised: a square whose side is a power of two
// (so that every scale is exact and its edges fall on pixel edges) filled
// by one rectangle of a "#rgb" or "#rrggbb" colour, and nothing else.
// nullopt for anything else, which does not mean the picture is not plain.
std::optional<std::array<std::uint8_t, 4>> svgSolidColour(std::string_view svgText);

// Records the natural size of every <name>.svg in `picturesDir` in the
// catalogue and returns how many it recorded. Needs no window; a missing
// folder records nothing. The renderer calls it when it is created.
int loadPictureSizes(const std::string& picturesDir, SpriteCatalog& catalog);
// The same sizes, each read from its file when it is first asked for: what
// the renderer uses, so that a start does not read every picture.
void lookUpPictureSizes(const std::string& picturesDir, SpriteCatalog& catalog);

}  // namespace rt
