// The frame: the target (a window's renderer, its own offscreen surface, or
// the headless software target) and its viewport, and render() putting a
// frame together from the parts (a new view held, the still scenery, the
// objects in draw order) and presenting it; screenshots and frames read back.
#include "platform/render/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/log/log.h"
#include "platform/render/drawing_libraries.h"
#include "platform/system/system.h"
#include "platform/threads/threads.h"
#include "platform/ui/ui.h"

namespace rt::render_detail {

namespace {

constexpr SDL_Color kCanvasColour{0, 0, 0, 255};
// Warmed pictures turned into textures per frame (about two full-screen
// pictures); a picture a draw needs now is never held back by it.
constexpr std::size_t kUploadBytesPerFrame = std::size_t(8) << 20;

}  // namespace

SdlRenderer::SdlRenderer(const WindowOptions& options, World& world)
    : log_(world.log()), headless_(options.headless), world_(&world) {
  session_ = std::make_unique<SdlSession>(options.headless);
  // Touches come as finger events only; the mouse is not turned into touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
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
  renderer_.reset(SDL_CreateRenderer(window_->get(), -1,
                                     SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
#ifndef __EMSCRIPTEN__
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
      log_.info("no accelerated renderer: frames are drawn into a target of our own and copied to the window");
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
  } else if (options.headless && options.picturesReadWhenAsked) {
    // Headless runs that draw now and then size only the pictures their
    // views use, and have no frame time to keep: each picture's file is
    // read when its size is first asked for, not every file of the folder
    // at start. The sizes are those the scan would have recorded.
    sizes_ = std::make_shared<SizeLookup>();
    sizes_->pictures = pictures_.get();
    sizes_->folder = options.picturesDir;
    world.system<SpriteCatalog>().setSizeSource([sizes = sizes_](const std::string& sprite) {
      return sizes->naturalSize(sprite);
    });
  } else {
    // In a window every picture is read once now, so that no frame waits
    // for a file.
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

// Makes the offscreen target and its software renderer at w x h pixels; the
// renderer before (if any) goes with its textures, after the caches let go
// of them. False, changing nothing, when either cannot be made.
bool SdlRenderer::makeOffscreen(int w, int h) {
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
      SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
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
  frameTexture_.reset();
  renderer_ = std::move(renderer);
  surface_ = std::move(surface);
  framePixels_ = {static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch / 4, surface_->w, surface_->h};
  clip_ = {0, 0, w, h};
  offscreen_ = true;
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
  if (!headless_ || completeFrame_ || notEveryFrame) pictures_->collect(frame_, kUploadBytesPerFrame);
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
  if (image().SavePNG(shot.get(), temp.string().c_str()) != 0) {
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

namespace {

// A pressed button draws its object this much darker and smaller.
constexpr float kPressedShade = 0.75f;
constexpr float kPressedScale = 0.94f;
// Texts larger than this many pixels are rendered at it and scaled up.
constexpr int kMaxTextPixels = 400;

// The whole-pixel box around the object's rectangle on screen.
SDL_Rect boxOnScreen(const Object& o, const Affine& toScreen) {
  const Affine m = toScreen * o.worldMatrix();
  const float hw = std::fabs(o.size().x) / 2, hh = std::fabs(o.size().y) / 2;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Vec2 corner : {Vec2{-hw, -hh}, Vec2{hw, -hh}, Vec2{hw, hh}, Vec2{-hw, hh}}) {
    const Vec2 q = m.apply(corner);
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  return SDL_Rect{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                  static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
}

}  // namespace

void SdlRenderer::restartPass() {
  pass_.clips.clear();
  pass_.pressed.clear();
  pass_.clipNow = pass_.canvas;
  batchTexture_ = nullptr;
}

// One object of the frame: cut to the canvas (or the window, when it
// bleeds) and to the windows that clip it, pressed when a button over it is.
void SdlRenderer::drawOne(Object& o) {
  SDL_Rect clip = bleeds(o) ? pass_.whole : pass_.canvas;
  for (const Clip& c : pass_.clips)
    if (o.isDescendantOf(c.object) && !SDL_IntersectRect(&clip, &c.box, &clip)) return;  // nothing shows
  if (!SDL_RectEquals(&clip, &pass_.clipNow)) {
    flush();
    pass_.clipNow = clip;
    setClip(&pass_.clipNow);
  }
  if (const ClipChildren* cc = o.find<ClipChildren>(); cc && cc->enabled())
    pass_.clips.push_back({&o, boxOnScreen(o, toScreen_)});
  const Look look = lookOf(o);
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (const auto* img = dynamic_cast<const Image*>(c.get())) drawImage(o, *img, look, toScreen_);
    else if (const auto* txt = dynamic_cast<const Text*>(c.get())) drawText(o, *txt, look, toScreen_);
  }
}

// The look of the pressed buttons over the object, and of its own.
Look SdlRenderer::lookOf(Object& o) {
  Look look;
  for (const Pressed& p : pass_.pressed)
    if (o.isDescendantOf(p.object)) {
      look.shade *= kPressedShade;
      look.screen = look.screen * p.screen;
    }
  if (const Button* b = o.find<Button>(); b && b->pressed() && b->isLive()) {
    const Vec2 c = toScreen_.apply(o.worldPosition().xy());
    const Affine shrink = Affine::translate(c) * Affine::scale({kPressedScale, kPressedScale}) *
                          Affine::translate(c * -1.f);
    pass_.pressed.push_back({&o, shrink});
    look.shade *= kPressedShade;
    look.screen = look.screen * shrink;
  }
  return look;
}

void SdlRenderer::drawImage(Object& o, const Image& img, const Look& look, const Affine& toScreen) {
  const float alpha = clamp01(img.color.a);
  if (alpha <= 0 || img.fillAmount <= 0) return;
  float w = std::fabs(o.size().x), h = std::fabs(o.size().y);
  if (w <= 0 || h <= 0) return;
  const Affine m = look.screen * toScreen * o.worldMatrix();
  if (std::fabs(m.det()) < 1e-6f) return;  // scaled to nothing

  float aspect = 1;
  bool known = false;
  if (!img.sprite.empty()) {
    aspect = pictures_->aspect(img.sprite.name);
    known = aspect > 0;
    if (!known) aspect = 1;  // the placeholder is square
    const Vec2 rect = pictureRect(o, img, aspect);
    w = rect.x;
    h = rect.y;
  }
  const float shade = look.shade;
  const SDL_Color colour{toByte(img.color.r * shade), toByte(img.color.g * shade),
                         toByte(img.color.b * shade), toByte(alpha)};
  if (drawStraight(o, img, m, w, h, colour)) return;
  SDL_Texture* tex = nullptr;
  if (!img.sprite.empty()) {
    if (known) {
      bool coming = false;
      if (const CachedTexture* t = pictureFor(img.sprite.name, drawnWidth(m, {w, h}, aspect), &coming))
        tex = t->texture.get();
      else if (coming)
        return;  // on its way: drawn from the frame it is ready
    }
    if (!tex) tex = pictures_->placeholder();
  }
  fillShape(shape_, w / 2, h / 2, img.fillAmount, img.fillMethod);
  addShape(tex, shape_, m, colour);
}

const CachedTexture* SdlRenderer::pictureFor(const std::string& name, float drawnWidth, bool* coming) {
  if (completeFrame_) return pictures_->texture(name, drawnWidth, frame_);
  bool standIn = false;
  const CachedTexture* t = pictures_->textureNow(name, drawnWidth, frame_, &standIn);
  provisional_ = provisional_ || standIn;
  *coming = standIn && !t;
  return t;
}

// A straight picture drawn at a size it kept since the last frame: a plain
// copy of its exact-size texture (or a filled rectangle for a picture of
// one colour, or a rectangle without a picture). False when it has to go
// through the triangles: turned, mirrored, a radial fill, a size that is
// changing, or an exact texture not ready yet (a worker is making it).
bool SdlRenderer::drawStraight(Object& o, const Image& img, const Affine& m, float w, float h,
                               SDL_Color colour) {
  if (!isStraight(m) || (img.fillAmount < 1 && img.fillMethod == FillMethod::Radial)) return false;
  const SDL_Rect box = snappedBox(m, w, h);
  if (box.w <= 0 || box.h <= 0) return true;  // covers no pixel
  const float fill = std::min(img.fillAmount, 1.f);
  if (img.sprite.empty()) return fillStraight(img, box, colour);
  if (pictures_->aspect(img.sprite.name) <= 0) return false;  // the placeholder

  DrawnSize& seen = drawnSizes_[o.id()];
  const bool steady = seen.width == box.w && seen.height == box.h && seen.frame + 1 >= frame_;
  seen = {box.w, box.h, frame_};
  const CachedTexture* t = pictures_->exact(img.sprite.name, box.w, frame_, steady, completeFrame_,
                                            partOnScreen(box, outW_, outH_));
  if (!t) {
    provisional_ = true;  // drawn scaled until its own size is ready
    return false;
  }
  if (t->solid) {
    const SDL_Color c{static_cast<Uint8>(t->colour.r * colour.r / 255),
                      static_cast<Uint8>(t->colour.g * colour.g / 255),
                      static_cast<Uint8>(t->colour.b * colour.b / 255),
                      static_cast<Uint8>(t->colour.a * colour.a / 255)};
    return fillStraight(img, box, c);
  }
  // The texture's height follows the picture's shape, which may round to a
  // pixel off the box: drawn at the texture's own height, unscaled.
  SDL_Rect dst{box.x, box.y, t->width, std::abs(t->height - box.h) <= 1 ? t->height : box.h};
  SDL_Rect src{0, 0, t->width, t->height};
  if (fill < 1) {
    if (img.fillMethod == FillMethod::Horizontal) {
      src.w = dst.w = static_cast<int>(std::lround(t->width * fill));
    } else {
      const int hh = static_cast<int>(std::lround(t->height * fill));
      src.y = t->height - hh;
      src.h = hh;
      dst.y += dst.h - hh;
      dst.h = hh;
    }
    if (src.w <= 0 || src.h <= 0) return true;
  }
  // A texture holding only the part on screen copies that part.
  if (!clipToHeld(*t, src, dst)) return true;
  copy(t->texture.get(), &src, dst, colour, !(t->opaque && colour.a == 255));
  return true;
}

bool SdlRenderer::fillStraight(const Image& img, SDL_Rect box, SDL_Color c) {
  SDL_Renderer* r = renderer_.get();
  const float fill = std::min(img.fillAmount, 1.f);
  if (fill < 1) {
    if (img.fillMethod == FillMethod::Horizontal) {
      box.w = static_cast<int>(std::lround(box.w * fill));
    } else {
      const int hh = static_cast<int>(std::lround(box.h * fill));
      box.y += box.h - hh;
      box.h = hh;
    }
  }
  flush();
  batchTexture_ = nullptr;
  const SDL_Rect f = box;
  if (c.a < 255 && drawDirect()) {
    // SDL fills at least one pixel across and down.
    const SDL_Rect g{f.x, f.y, std::max(f.w, 1), std::max(f.h, 1)};
    SDL_Rect cut{};
    if (SDL_IntersectRect(&g, &clip_, &cut)) blendFill(framePixels_, cut, c);
    return true;
  }
  SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r, &f);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  return true;
}

// The text rendered at the pixel size it is drawn at through `screen` (the
// pressed look) and the world-to-screen mapping; `k` is set to the object
// units per texture pixel. Null when it draws nothing.
bool SdlRenderer::textPixels(Object& o, const Text& text, const Affine& screen, int* px, int* wrap,
                             Affine* matrix) {
  const float alpha = clamp01(text.color.a);
  if (alpha <= 0 || text.text.empty() || text.fontSize <= 0 || !texts_->hasFont()) return false;
  const Affine m = screen * toScreen_ * o.worldMatrix();
  if (matrix) *matrix = m;
  const float pixelsPerUnit = std::sqrt(std::fabs(m.det()));
  if (pixelsPerUnit < 1e-4f) return false;
  *px = std::min(kMaxTextPixels, static_cast<int>(std::lround(text.fontSize * pixelsPerUnit)));
  if (*px < 1) return false;
  // Object units per pixel.
  const float units = text.fontSize / *px;
  const float w = std::fabs(o.size().x);
  *wrap = o.hasRect() && w > 0 ? std::max(1, static_cast<int>(w / units)) : 0;
  return true;
}

const CachedTexture* SdlRenderer::textFor(Object& o, const Text& text, const Affine& screen, float* k,
                                          Affine* matrix) {
  int px = 0, wrap = 0;
  if (!textPixels(o, text, screen, &px, &wrap, matrix)) return nullptr;
  const CachedTexture* t = texts_->texture(text, px, wrap, frame_);
  // Per texture pixel: a text whose size is changing comes at another size.
  if (k && t) *k = text.fontSize / t->pixelSize;
  return t;
}

void SdlRenderer::drawText(Object& o, const Text& text, const Look& look, const Affine& toScreen) {
  float k = 1;
  Affine m;
  const CachedTexture* t = textFor(o, text, look.screen, &k, &m);
  if (!t) return;
  const float alpha = clamp01(text.color.a);
  const float w = std::fabs(o.size().x);

  const float tw = t->width * k, th = t->height * k, margin = t->margin * k;
  float left = -tw / 2;
  if (text.align == TextAlign::Left) left = -w / 2 - margin;
  else if (text.align == TextAlign::Right) left = w / 2 - tw + margin;
  const float top = th / 2;
  shape_.clear();
  shape_.push_back({{left, top}, {0, 0}});
  shape_.push_back({{left + tw, top}, {1, 0}});
  shape_.push_back({{left + tw, top - th}, {1, 1}});
  shape_.push_back({{left, top - th}, {0, 1}});
  const float shade = look.shade;
  const bool baked = text.outline.a > 0;  // outlined texts carry their colours
  const SDL_Color colour = baked ? SDL_Color{toByte(shade), toByte(shade), toByte(shade), toByte(alpha)}
                                 : SDL_Color{toByte(text.color.r * shade), toByte(text.color.g * shade),
                                             toByte(text.color.b * shade), toByte(alpha)};
  if (isStraight(m)) {
    // Rendered at the pixel size it is drawn at: copied unscaled, snapped.
    const Vec2 tl = m.apply({left, top}), br = m.apply({left + tw, top - th});
    SDL_Rect dst{static_cast<int>(std::lround(tl.x)), static_cast<int>(std::lround(tl.y)),
                 static_cast<int>(std::lround(br.x - tl.x)), static_cast<int>(std::lround(br.y - tl.y))};
    if (std::abs(dst.w - t->width) <= 1 && std::abs(dst.h - t->height) <= 1) {
      dst.w = t->width;
      dst.h = t->height;
    }
    if (dst.w > 0 && dst.h > 0) copy(t->texture.get(), nullptr, dst, colour, true);
    return;
  }
  addShape(t->texture.get(), shape_, m, colour);
}

}  // namespace rt::render_detail

namespace rt {

std::unique_ptr<Renderer> Renderer::create(const WindowOptions& options, World& world) {
  return std::make_unique<render_detail::SdlRenderer>(options, world);
}

}  // namespace rt
