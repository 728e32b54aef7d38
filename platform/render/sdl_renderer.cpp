// The frame: the target (a window's renderer, its own offscreen surface, or
// the headless software target) and its viewport, and render() putting a
// frame together from the parts (a new view held, the still scenery, the
// objects in draw order) and presenting it; screenshots and frames read back.
#include "platform/render/sdl_renderer.h"
#include "platform/render/renderer_choice.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/log/log.h"
#include "platform/drawing_libraries/drawing_libraries.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace rt::render_detail {

namespace {

constexpr SDL_Color kCanvasColour{0, 0, 0, 255};
// Warmed pictures turned into textures per frame (about two full-screen
// pictures at 1280 x 720, two frames' bytes on a larger target); a picture
// a draw needs now is never held back by it.
constexpr std::size_t kUploadBytesPerFrame = std::size_t(8) << 20;

}  // namespace

SdlRenderer::SdlRenderer(const WindowOptions& options, World& world)
    : log_(world.log()), headless_(options.headless), world_(&world) {
  session_ = std::make_unique<SdlSession>(options.headless);
  // Touches come as finger events only; the mouse is not turned into touches.
  {
    const std::lock_guard hints(sdlHintsLock());
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  }
  if (options.headless) makeHeadlessTarget(std::max(options.width, 1), std::max(options.height, 1));
  else makeWindowRenderer(options);
  startCaches(options, world);
  updateViewport(world);
  if (surface_ && !options.drawThroughSdl) checkDirectDrawing();
  clip_ = {0, 0, outW_, outH_};
}

void SdlRenderer::makeHeadlessTarget(int w, int h) {
  // The pixels zeroed as SDL's own surface would be, by calloc: a block
  // this large comes as fresh pages, zero until first written, so the
  // start neither clears nor touches megabytes that only a drawn frame
  // (a screenshot, a photo) writes.
  const int pitch = w * 4;
  targetPixels_.reset(SDL_calloc(static_cast<std::size_t>(h), static_cast<std::size_t>(pitch)));
  if (targetPixels_)
    surface_.reset(SDL_CreateRGBSurfaceWithFormatFrom(targetPixels_.get(), w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888));
  if (!surface_) throw std::runtime_error(std::string("cannot create the headless target: ") + SDL_GetError());
  renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
  if (!renderer_) throw std::runtime_error(std::string("cannot create the software renderer: ") + SDL_GetError());
}

void SdlRenderer::makeWindowRenderer(const WindowOptions& options) {
  window_ = std::make_unique<Window>(options, log_);
#ifdef __EMSCRIPTEN__
  renderer_.reset(SDL_CreateRenderer(window_->get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
#else
  // An accelerated renderer only where a GPU serves it: GL drawn on the
  // processor costs tens of megabytes of LLVM and draws no faster than our
  // own routines. Without it, the window's surface is SDL's plain one
  // (asked for without probing GL, which SDL would otherwise do).
  const RendererChoice choice = chooseRenderer(options.accelerated, gatherGpuFacts(window_->x11Display()));
  if (choice.accelerated) {
    log_.info("asking for an accelerated renderer: " + choice.why);
    renderer_.reset(SDL_CreateRenderer(window_->get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
  } else {
    log_.info("no accelerated renderer asked for: " + choice.why);
    const std::lock_guard hints(sdlHintsLock());
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  }
  // Without an accelerated renderer (none, or software asked for by
  // SDL_RENDER_DRIVER), frames are drawn into a surface of our own, by
  // our routines where they agree with SDL, and copied to the window.
  SDL_RendererInfo given{};
  if (!renderer_ || SDL_GetRendererInfo(renderer_.get(), &given) != 0 ||
      !(given.flags & SDL_RENDERER_ACCELERATED)) {
    renderer_.reset();
    int pw = 0, ph = 0;
    window_->pixelSize(&pw, &ph);
    if (!SDL_GetWindowSurface(window_->get()))
      log_.info(std::string("frames are drawn by SDL's software renderer: the window has no surface: ") +
                SDL_GetError());
    else if (makeOffscreen(std::max(pw, 1), std::max(ph, 1)))
      log_.info(inPlace_ ? "no accelerated renderer: frames are drawn by our routines in the window's own pixels"
                         : "no accelerated renderer: frames are drawn into a target of our own and copied to the window");
    else
      log_.info(std::string("frames are drawn by SDL's software renderer: no offscreen target: ") +
                SDL_GetError());
  }
#endif
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_->get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
}

void SdlRenderer::startCaches(const WindowOptions& options, World& world) {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_.get(), &info);
  int maxTexture = 4096;
  if (info.max_texture_width > 0) maxTexture = std::min(maxTexture, info.max_texture_width);
  if (info.max_texture_height > 0) maxTexture = std::min(maxTexture, info.max_texture_height);

  pictures_ = std::make_unique<PictureCache>(renderer_.get(), options.picturesDir, log_, maxTexture,
                                             PictureLimits{}, options.pictureStoreDir);
  texts_ = std::make_unique<TextCache>(renderer_.get(), options.fontFile, log_);
  if (options.picturesDir.empty()) {
    log_.warning("no pictures folder given; every picture draws a placeholder");
  } else if (pictures_->readList(options.headless) || (options.headless && options.picturesReadWhenAsked)) {
    // With the build's list of picture sizes, each picture is known from
    // it when first asked for (its file is read only when the list does
    // not describe it). Headless runs that draw now and then, which have
    // no frame time to keep, read each picture's file when its size is
    // first asked for, not every file of the folder at start. The sizes are
    // those the scan would have recorded.
    sizes_ = std::make_shared<SizeLookup>();
    sizes_->pictures = pictures_.get();
    sizes_->folder = options.picturesDir;
    world.system<SpriteCatalog>().setSizeSource([sizes = sizes_](const std::string& sprite) {
      return sizes->naturalSize(sprite);
    });
  } else {
    // Without a list, in a window every picture is read once now, so that
    // no frame waits for a file.
    pictures_->scan(world.system<SpriteCatalog>());
  }
}

SdlRenderer::~SdlRenderer() {
  if (directCheck_.valid()) directCheck_.wait();
  // The world may still ask for sizes: from the files themselves from now on.
  if (sizes_) sizes_->pictures = nullptr;
  // Textures go before their renderer, the renderer before its window.
  layer_.reset();
  texts_.reset();
  pictures_.reset();
  frameTexture_.reset();
  renderer_.reset();
  surface_.reset();
  window_.reset();
}

void SdlRenderer::updateViewport(World& world) {
  int w = 0, h = 0;
  if (offscreen_) {
    // The offscreen target follows the window's drawable size.
    window_->pixelSize(&w, &h);
    if (w > 0 && h > 0 && (w != surface_->w || h != surface_->h) && !makeOffscreen(w, h))
      log_.warnOnce("offscreen-size", std::string("the frames keep their size: ") + SDL_GetError());
  }
  if (SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0 || w <= 0 || h <= 0) return;
  if (w != outW_ || h != outH_ || (!surface_ && !frameTexture_)) {
    outW_ = w;
    outH_ = h;
    fitBoundsToTarget();
    if (!surface_) {
      // Windowed frames are drawn into a texture first, so that the last
      // frame can still be read back after it was presented.
      frameTexture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, w, h));
      drawn_ = false;
    }
  }
  world.system<Input>().camera().setViewport(outW_, outH_);
}

void SdlRenderer::fitBoundsToTarget() {
  // What is kept between frames grows with the target's pixels, so that a
  // large window keeps as many of its pictures and stretches as a small one.
  if (pictures_) pictures_->setLimits(PictureLimits::forTarget(outW_, outH_));
  stretches_.fitTarget(outW_, outH_);
  uploadBytesPerFrame_ = std::max(kUploadBytesPerFrame, 2 * frameBytes(outW_, outH_));
}

// Makes the offscreen target and its software renderer at w x h pixels; the
// renderer before (if any) goes with its textures, after the caches let go
// of them. False, changing nothing, when either cannot be made.
bool SdlRenderer::makeOffscreen(int w, int h) {
  // Where the window's own surface holds 32-bit pixels of this size in the
  // same order (XRGB: X ignores the byte that is alpha to us), the frames
  // are drawn straight into it, seen as ARGB8888 by SDL and our routines
  // alike: no second frame's worth of memory, no copy.
  SDL_Surface* shown = SDL_GetWindowSurface(window_->get());
  const bool inPlace = shown && shown->w == w && shown->h == h && shown->pitch % 4 == 0 && !SDL_MUSTLOCK(shown) &&
                       (shown->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                        shown->format->format == SDL_PIXELFORMAT_RGB888);
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
      inPlace ? SDL_CreateRGBSurfaceWithFormatFrom(shown->pixels, w, h, 32, shown->pitch, SDL_PIXELFORMAT_ARGB8888)
              : SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return false;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
  if (!renderer) return false;
  // Copied to the window as it is, not blended over what it shows.
  SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_NONE);
  if (pictures_) pictures_->moveTo(renderer.get());
  if (texts_) texts_->moveTo(renderer.get());
  layer_.reset();
  layerCount_ = 0;
  layerPixels_.clear();
  baseCount_ = 0;
  basePixels_.clear();
  frameTexture_.reset();
  renderer_ = std::move(renderer);
  surface_ = std::move(surface);
  framePixels_ = {static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch / 4, surface_->w, surface_->h};
  clip_ = {0, 0, w, h};
  offscreen_ = true;
  inPlace_ = inPlace;
  drawn_ = false;
  return true;
}

bool SdlRenderer::pollEvents(World& world) {
  const bool open = events_.poll(world, window_.get(), *this);
  // The screen may dim and sleep unless the game asks to keep it awake.
  if (window_) window_->keepScreenAwake(world.system<SystemServices>().keepScreenAwake());
  return open;
}

void SdlRenderer::texturesLost(World& world) {
  // The textures' contents are gone: render them again when next drawn.
  pictures_->clear();
  texts_->clear();
  frameTexture_.reset();
  layer_.reset();
  layerCount_ = 0;
  updateViewport(world);
}

void SdlRenderer::beginFrame(World& world) {
  settleDirect();
  ++frame_;
  frameStart_ = std::chrono::steady_clock::now();
  // The drawable size is asked for every frame too: a window manager may
  // resize without an event that reaches us (leaving fullscreen, docking).
  if (!headless_) updateViewport(world);
  Camera& camera = world.system<Input>().camera();
  if (camera.windowWidth() != outW_ || camera.windowHeight() != outH_) camera.setViewport(outW_, outH_);
  toScreen_ = worldToDrawable(camera);
  warmNewViews(world, toScreen_, camera.scale());
  warmNewTexts(world);
  // Finished pictures are turned into textures: in a window at the start of
  // each frame; headless, where frames have no idle time between them and
  // taking a large picture costs a few milliseconds of fresh memory, one at
  // a time while the frame is young (takeFinishedPictures, in frames that
  // hold a new view and after drawing); a frame read back waits for its
  // pictures anyway, and takes what is finished first, so that the workers
  // (which pause past a few finished pictures not taken) go on.
  // A headless run that does not draw every frame (a screenshot or a photo
  // now and then) has no frame time to keep to: it takes them as a window
  // does.
  const std::uint64_t worldFrame = world.clock().frame();
  const bool notEveryFrame = worldFrame > lastWorldFrame_ + 1;
  lastWorldFrame_ = worldFrame;
  if (!headless_ || completeFrame_ || notEveryFrame) pictures_->collect(frame_, uploadBytesPerFrame_);
}

void SdlRenderer::render(World& world) {
  beginFrame(world);
  if (holdForNewView()) {
    presentHeld();
    return;
  }
  held_ = false;
  provisional_ = false;
  const Camera& camera = world.system<Input>().camera();
  const float s = camera.scale();
  const Vec2 off = camera.offset();
  pass_.canvas = {static_cast<int>(std::lround(off.x)), static_cast<int>(std::lround(off.y)),
                  static_cast<int>(std::lround(kReferenceWidth * s)),
                  static_cast<int>(std::lround(kReferenceHeight * s))};
  pass_.whole = {0, 0, outW_, outH_};
  restartPass();
  const std::size_t layerable = listDrawn(world);
  const std::size_t hidden = hiddenUnder();
  const std::size_t first = drawStillScenery(hidden, layerable);
  restartPass();
  replayClips(hidden, first);
  for (std::size_t i = std::max(first, hidden); i < order_.size(); ++i) drawOne(*order_[i]);
  previousHashes_.swap(hashes_);
  flush();
  setClip(nullptr);
  presentDrawn();
}

void SdlRenderer::clearCanvas(bool covered) {
  SDL_Renderer* r = renderer_.get();
  if (covered) {
    setClip(&pass_.canvas);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    return;
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, kBarColour.r, kBarColour.g, kBarColour.b, kBarColour.a);
  SDL_RenderClear(r);
  SDL_SetRenderDrawColor(r, kCanvasColour.r, kCanvasColour.g, kCanvasColour.b, kCanvasColour.a);
  SDL_RenderFillRect(r, &pass_.canvas);
  setClip(&pass_.canvas);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::presentDrawn() {
  SDL_Renderer* r = renderer_.get();
  if (target()) {
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderCopy(r, target(), nullptr, nullptr);
  }
  SDL_RenderPresent(r);
  drawn_ = true;
  if (offscreen_) showInWindow();
  if (!headless_ && !shownWhole_ && !provisional_) {
    shownWhole_ = true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - made_);
    log_.info("first whole frame on screen, " + std::to_string(ms.count()) + " ms after the renderer was made");
  }
  if (frame_ % 600 == 0) std::erase_if(drawnSizes_, [&](const auto& e) { return e.second.frame + 2 < frame_; });
  stretches_.endFrame();
  if (headless_) takeFinishedPictures();
  pictures_->endFrame(frame_);
  texts_->endFrame(frame_);
}

bool SdlRenderer::screenshot(const std::string& pngPath, std::string* error) {
  auto failWith = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  // A window resized since: its frame (maybe drawn in the window's old
  // surface) is gone.
  if (offscreen_) updateViewport(*world_);
  drawHeldFrame();
  if (!drawn_) return failWith("no frame has been drawn yet");
  std::unique_ptr<SDL_Surface, SurfaceDeleter> shot(
      SDL_CreateRGBSurfaceWithFormat(0, outW_, outH_, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!shot) return failWith(std::string("cannot capture the frame: ") + SDL_GetError());
  SDL_Renderer* r = renderer_.get();
  if (target()) SDL_SetRenderTarget(r, target());
  const int read = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch);
  if (target()) SDL_SetRenderTarget(r, nullptr);
  if (read != 0) return failWith(std::string("cannot read the frame back: ") + SDL_GetError());

  // Written beside the target and renamed over it, so an existing picture is
  // never left half-written.
  namespace fs = std::filesystem;
  const fs::path final(pngPath);
  fs::path temp = final;
  temp += ".part";
  if (libs::image().SavePNG(shot.get(), temp.string().c_str()) != 0) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return failWith("cannot write " + pngPath + ": " + IMG_GetError());
  }
  std::error_code ec;
  fs::rename(temp, final, ec);
  if (ec) {
    fs::remove(temp, ec);
    return failWith("cannot write " + pngPath + ": " + ec.message());
  }
  return true;
}

bool SdlRenderer::readFrame(Picture& out, std::string* error) {
  auto failWith = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  // A window resized since: its frame (maybe drawn in the window's old
  // surface) is gone.
  if (offscreen_) updateViewport(*world_);
  drawHeldFrame();
  if (!drawn_) return failWith("no frame has been drawn yet");
  out.width = outW_;
  out.height = outH_;
  out.rgb.assign(static_cast<std::size_t>(outW_) * outH_ * 3, 0);
  SDL_Renderer* r = renderer_.get();
  // Headless, the frame is the target surface's own pixels (ARGB8888):
  // their red, green and blue, as SDL would convert them.
  if (!target() && surface_ && surface_->format->format == SDL_PIXELFORMAT_ARGB8888 && surface_->w == outW_ &&
      surface_->h == outH_) {
    SDL_RenderFlush(r);
    std::uint8_t* to = out.rgb.data();
    for (int y = 0; y < outH_; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface_->pixels) +
                                                               static_cast<std::ptrdiff_t>(y) * surface_->pitch);
      for (int x = 0; x < outW_; ++x, to += 3) {
        const std::uint32_t px = row[x];
        to[0] = static_cast<std::uint8_t>(px >> 16);
        to[1] = static_cast<std::uint8_t>(px >> 8);
        to[2] = static_cast<std::uint8_t>(px);
      }
    }
    return true;
  }
  if (target()) SDL_SetRenderTarget(r, target());
  const int read = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, out.rgb.data(), outW_ * 3);
  if (target()) SDL_SetRenderTarget(r, nullptr);
  if (read != 0) return failWith(std::string("cannot read the frame back: ") + SDL_GetError());
  return true;
}

}  // namespace rt::render_detail

namespace rt {

std::unique_ptr<Renderer> Renderer::create(const WindowOptions& options, World& world) {
  return std::make_unique<render_detail::SdlRenderer>(options, world);
}

}  // namespace rt
