#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/render/caches.h"
#include "platform/render/drawing_libraries.h"
#include "platform/render/picture_store.h"
#include "platform/render/pixel_draw.h"
#include "platform/render/render.h"
#include "platform/render/texture_size.h"
#include "platform/threads/threads.h"

namespace rt::render_detail {

namespace {
// A size not drawn for this many frames (three seconds at 60 fps), unless
// a view on screen warmed it, is forgotten: sizes a tween or a slow
// animation passes through do not pile up.
constexpr std::uint64_t kPictureIdleFrames = 180;
// A texture not drawn for this many frames (a second and a half) is let go;
// its picture rests packed until it is drawn again. The still scenery's
// pictures rest while the layer they were composed into is copied.
constexpr std::uint64_t kTextureIdleFrames = 90;
// Pictures being rasterised (and, where they are not packed, finished and
// not yet taken by the renderer's thread), at most about this many bytes: a
// worker waits before starting one that would go past it (one always goes
// ahead when nothing is in flight), so rasterising a view ahead never holds
// more than about one full-screen picture at a time.
constexpr std::size_t kInFlightBytes = std::size_t(8) << 20;
// A picture first asked for at more than this many bytes is rasterised
// kProbeWidth pixels wide first: when it is of one colour (a dim, a white
// overlay) it is never rasterised large.
constexpr std::size_t kProbeAboveBytes = std::size_t(256) << 10;
constexpr int kProbeWidth = 64;
// A picture drawn as a plain copy that is larger than this, and of which at
// most kCropShare lies on screen, is rasterised only where it is on screen
// (at 16:9 a room made for windows up to 21:9 shows half of itself).
constexpr std::size_t kCropAboveBytes = std::size_t(1) << 20;
constexpr double kCropShare = 0.85;
// A picture whose part on screen changed this many times at a size already
// held (it moves) is rasterised whole from then on.
constexpr int kMaxRecrops = 4;
// Textures let go are destroyed this many bytes a frame.
constexpr std::size_t kReleaseBytesPerFrame = std::size_t(6) << 20;
// A picture of one colour is held as a square this many pixels wide.
constexpr int kSolidPixels = 4;

bool isValidName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return name.find("..") == std::string::npos;
}

void setLinear(SDL_Texture* t) {
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
}

std::size_t estimatedBytes(int width, float aspect) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(1L, std::lround(width / aspect))) * 4;
}

// The height of a picture rasterised `width` pixels wide, reckoned as
// SDL_image does it.
int fullHeight(Vec2 natural, int width) {
  const float scale = static_cast<float>(width) / natural.x;
  return std::max(1, static_cast<int>(std::ceil(natural.y * scale)));
}

// Whether a texture holding `held` of its picture serves a copy of `want`
// (w == 0: all of it).
bool covers(const SDL_Rect& held, const SDL_Rect& want) {
  if (held.w == 0) return true;
  if (want.w == 0) return false;
  return want.x >= held.x && want.y >= held.y && want.x + want.w <= held.x + held.w &&
         want.y + want.h <= held.y + held.h;
}

std::string megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  return text;
}

// Whether every pixel of a 32-bit surface is fully opaque, and whether all
// are one colour (a plain white card, a tinted overlay).
void analyse(const SDL_Surface* s, bool& opaque, bool& solid, SDL_Color& colour) {
  opaque = solid = false;
  if (!s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return;
  const Uint32 amask = s->format->Amask;
  const auto* first = static_cast<const Uint32*>(s->pixels);
  const Uint32 one = first[0];
  bool allOpaque = true, allSame = true;
  for (int y = 0; y < s->h && (allOpaque || allSame); ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const Uint32 px = row[x];
      if (amask && (px & amask) != amask) allOpaque = false;
      if (px != one) allSame = false;
    }
  }
  opaque = allOpaque;
  solid = allSame;
  SDL_GetRGBA(one, s->format, &colour.r, &colour.g, &colour.b, &colour.a);
}

// Rasterises SVG text `width` pixels wide. Safe on any thread: it touches
// no renderer, only SDL_image's SVG reader and a new surface.
SDL_Surface* rasterise(const std::string& svg, int width, std::string* error) {
  std::string why;
  const ImageCalls* img = imageCalls(&why);
  if (!img) {
    *error = why;
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* surface = rw ? img->LoadSizedSVG_RW(rw, width, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!surface) *error = IMG_GetError();
  return surface;
}

// Rasterises the `part` of the picture `width` pixels wide (w == 0: all of
// it); `held` is set to the part the surface holds (all of it when the part
// cannot be rasterised alone).
SDL_Surface* rasterise(const std::string& svg, int width, SDL_Rect part, std::string* error, SDL_Rect* held) {
  *held = SDL_Rect{0, 0, 0, 0};
  if (part.w > 0)
    if (const auto text = svgPart(svg, width, part.x, part.y, part.w, part.h)) {
      // A room's margins lie under its middle: not drawn for the middle.
      SDL_Surface* surface = rasterise(svgWithoutCovered(*text, part.w, part.h), part.w, error);
      if (surface && surface->w == part.w && surface->h == part.h) {
        *held = part;
        return surface;
      }
      if (surface) SDL_FreeSurface(surface);
    }
  return rasterise(svg, width, error);
}

}  // namespace

PictureCache::PictureCache(SDL_Renderer* renderer, std::string folder, Log& log, int maxTextureSize,
                           Limits limits, const std::string& storeDir)
    : renderer_(renderer), folder_(std::move(folder)), log_(log), maxSize_(maxTextureSize), limits_(limits) {
#ifndef __EMSCRIPTEN__
  // The browser has no workers to read or write it, and no disk to keep it.
  if (!storeDir.empty()) {
    store_ = std::make_unique<PictureStore>(storeDir);
    logStore();
    if (!store_->on()) store_.reset();
  }
#else
  (void)storeDir;
#endif
#if defined(__GLIBC__)
  // Pictures' pixels come and go in blocks of megabytes at every view
  // change, from several threads. glibc would raise its threshold for
  // mapping blocks of their own after the first one is freed and serve the
  // next ones from its heaps, where freed pictures stay part of the
  // process; with a fixed threshold every such block goes back to the
  // system when freed.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
}

void PictureCache::fail(const std::string& name, const std::string& why) {
  log_.warnOnce("picture:" + name,
                "picture '" + name + "' cannot be loaded (" + why + "); drawing a placeholder");
}

const std::string* PictureCache::SvgText::get() {
  std::call_once(once_, [&] {
    if (auto text = readText(file_)) {
      text_ = std::move(*text);
      ok_ = true;
    }
  });
  return ok_ ? &text_ : nullptr;
}

int PictureCache::scan(SpriteCatalog& catalog) {
  int found = 0;
  forEachSvg(folder_, [&](const std::string& name, const std::string& svg) {
    if (const auto size = svgNativeSize(svg)) {
      catalog.sizeToPicture(name, *size);
      known_[name] = {*size, svgPart(svg, 64, 0, 0, 8, 8).has_value(), svgSolidColour(svg)};
      ++found;
    }
  });
  return found;
}

// One rectangle of one colour over all of it (a white card or overlay):
// known from the SVG text, without rasterising it, at any size.
void PictureCache::plainFromText(Source& s, const std::optional<std::array<std::uint8_t, 4>>& rgba) {
  if (!rgba) return;
  s.solid = true;
  s.colour = {(*rgba)[0], (*rgba)[1], (*rgba)[2], (*rgba)[3]};
}

PictureCache::Source& PictureCache::source(const std::string& name) {
  auto it = sources_.find(name);
  if (it != sources_.end()) return it->second;
  Source& s = sources_[name];
  // A sprite name is a file stem: anything that could leave the folder is
  // refused rather than opened.
  if (!isValidName(name)) {
    fail(name, "not a picture name");
    return s;
  }
  if (folder_.empty()) {
    fail(name, "no pictures folder is set");
    return s;
  }
  const std::filesystem::path file = std::filesystem::path(folder_) / (name + ".svg");
  // Scanned: known without reading it again.
  if (const auto k = known_.find(name); k != known_.end()) {
    s.svg = std::make_shared<SvgText>(file.string());
    s.probe = std::make_shared<Probe>();
    s.natural = k->second.natural;
    s.aspect = s.natural.x / s.natural.y;
    s.croppable = k->second.croppable;
    s.ok = true;
    plainFromText(s, k->second.plain);
    return s;
  }
  std::optional<std::string> text = readText(file.string());
  if (!text) {
    fail(name, "no file " + file.filename().string() + " in the pictures folder");
    return s;
  }
  const auto size = svgNativeSize(*text);
  if (!size) {
    fail(name, "the SVG has no width, height or viewBox");
    return s;
  }
  fromText(s, file.string(), std::move(*text), *size);
  return s;
}

void PictureCache::fromText(Source& s, const std::string& file, std::string text, Vec2 size) {
  s.croppable = svgPart(text, 64, 0, 0, 8, 8).has_value();
  plainFromText(s, svgSolidColour(text));
  s.svg = std::make_shared<SvgText>(file, std::move(text));
  s.probe = std::make_shared<Probe>();
  s.aspect = size.x / size.y;
  s.natural = size;
  s.ok = true;
}

std::optional<Vec2> PictureCache::naturalSize(const std::string& name) {
  if (const auto it = sources_.find(name); it != sources_.end())
    return it->second.ok ? std::optional(it->second.natural) : std::nullopt;
  if (const auto k = known_.find(name); k != known_.end()) return k->second.natural;
  if (!isValidName(name) || folder_.empty()) return std::nullopt;
  // What source() would read; a picture that cannot be read or has no size
  // is left to it, which names the problem when the picture is drawn.
  const std::string file = (std::filesystem::path(folder_) / (name + ".svg")).string();
  std::optional<std::string> text = readText(file);
  if (!text) return std::nullopt;
  const auto size = svgNativeSize(*text);
  if (!size) return std::nullopt;
  fromText(sources_[name], file, std::move(*text), *size);
  return size;
}

float PictureCache::aspect(const std::string& name) {
  const Source& s = source(name);
  return s.ok ? s.aspect : 0.f;
}

void PictureCache::logStore() {
  if (!store_) return;
  for (auto& m : store_->takeMessages())
    if (m.warning) log_.warning(m.text);
    else log_.info(m.text);
}

PictureCache::~PictureCache() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& [key, job] : jobs_)
    if (job->result.surface) SDL_FreeSurface(job->result.surface);
}

bool PictureCache::probedSolid(Probe& probe, SvgText& svg, std::size_t bytes,
                               std::unique_lock<std::mutex>& lock) {
  if (probe.state == Probe::Unknown && bytes > kProbeAboveBytes) {
    lock.unlock();
    std::string ignored;
    const std::string* text = svg.get();
    SDL_Surface* small = text ? rasterise(*text, kProbeWidth, &ignored) : nullptr;
    bool opaque = false, solid = false;
    SDL_Color colour{};
    analyse(small, opaque, solid, colour);
    const std::size_t smallBytes = small ? static_cast<std::size_t>(small->pitch) * small->h : 0;
    if (small) SDL_FreeSurface(small);
    lock.lock();
    rasterised_ += smallBytes;
    if (small && probe.state == Probe::Unknown) {
      probe.state = solid ? Probe::Solid : Probe::Varied;
      probe.colour = colour;
    }
  }
  return probe.state == Probe::Solid;
}

PictureCache::Raster PictureCache::rasteriseHere(const Source& s, int width, SDL_Rect part) {
  Raster r;
  std::unique_lock lock(mutex_);
  if (probedSolid(*s.probe, *s.svg, estimatedBytes(width, s.aspect), lock)) {
    r.solid = true;
    r.opaque = s.probe->colour.a == 255;
    r.colour = s.probe->colour;
    return r;
  }
  lock.unlock();
  if (const std::string* text = s.svg->get()) r.surface = rasterise(*text, width, part, &r.error, &r.part);
  else r.error = "the file cannot be read";
  analyse(r.surface, r.opaque, r.solid, r.colour);
  // Of one colour in a part: not known to be so as a whole.
  if (r.part.w > 0) r.solid = false;
  if (r.surface && !r.solid) r.packed = packPixels(r.surface);
  lock.lock();
  if (r.surface) {
    rasterised_ += static_cast<std::size_t>(r.surface->pitch) * r.surface->h;
    if (s.probe->state == Probe::Unknown && r.part.w == 0) {
      s.probe->state = r.solid ? Probe::Solid : Probe::Varied;
      s.probe->colour = r.colour;
    }
  }
  return r;
}

PictureCache::Raster PictureCache::takeResult(Job& job) {
  inFlight_ -= job.reserved;
  job.reserved = 0;
  return std::exchange(job.result, Raster{});
}

int PictureCache::widthFor(const Source& s, float drawnWidth) const {
  int width = textureWidthFor(drawnWidth, maxSize_);
  // A very tall picture is limited by its height instead.
  if (width / s.aspect > maxSize_) width = std::max(1, static_cast<int>(maxSize_ * s.aspect));
  return width;
}

SDL_Rect PictureCache::cropFor(const Source& s, int width, SDL_Rect onScreen) const {
  if (onScreen.w <= 0 || onScreen.h <= 0 || !s.croppable || s.recrops >= kMaxRecrops) return {};
  const SDL_Rect all{0, 0, width, fullHeight(s.natural, width)};
  SDL_Rect part;
  // Nothing of it on screen (a tool waiting beside the canvas): all of it,
  // for when it comes in.
  if (!SDL_IntersectRect(&onScreen, &all, &part)) return {};
  const double area = static_cast<double>(all.w) * all.h;
  if (area * 4 < static_cast<double>(kCropAboveBytes) || part.w * static_cast<double>(part.h) > kCropShare * area)
    return {};
  return part;
}

// A size already rasterised that is at most twice as wide serves too, so
// drawing one picture at many nearby sizes does not rasterise it again.
// Only a texture of the whole picture serves a scaled draw.
std::map<PictureCache::Key, CachedTexture>::iterator PictureCache::served(const std::string& name,
                                                                          int width) {
  for (auto it = textures_.lower_bound({name, width});
       it != textures_.end() && it->first.first == name && it->first.second <= width * 2; ++it)
    if (it->second.whole()) return it;
  return textures_.end();
}

bool PictureCache::makeTexture(CachedTexture& entry, const std::string& name) {
  if (entry.texture) return true;
  if (!entry.packed) return false;
  SDL_Texture* t = textureFromPacked(renderer_, *entry.packed);
  if (!t) {
    log_.warnOnce("picture-texture:" + name, "picture '" + name + "' at " + std::to_string(entry.packed->width) +
                                                 " px has no texture: " + SDL_GetError());
    return false;
  }
  setLinear(t);
  entry.texture.reset(t);
  held_ += entry.bytes();
  ++stats_.texturesMade;
  return true;
}

CachedTexture* PictureCache::use(CachedTexture& entry, const std::string& name, std::uint64_t frame) {
  entry.lastFrame = frame;
  // Being filled on a worker: a draw takes it as soon as it is. (An
  // entry's key is its picture's name and width.)
  if (!entry.texture && !fills_.empty()) finishFill({name, entry.width}, entry, true);
  return makeTexture(entry, name) ? &entry : nullptr;
}

bool PictureCache::startFill(const Key& key, CachedTexture& entry) {
  if (!entry.packed || fills_.count(key)) return fills_.count(key) > 0;
  const PackedPixels& p = *entry.packed;
  LentTexture lent = lendTexture(renderer_, p.width, p.height, p.format);
  if (!lent.texture) return false;
  auto fill = std::make_shared<Fill>();
  fill->packed = entry.packed;
  fill->lent = std::move(lent);
  fills_[key] = fill;
  {
    std::lock_guard lock(mutex_);
    if (!startWorkers()) {  // no worker: unpacked here
      fill->ok = unpackPixels(*fill->packed, fill->lent.pixels, fill->lent.pitch);
      fill->done = true;
      return true;
    }
    fillQueue_.push_back(std::move(fill));
  }
  wake_.notify_one();
  return true;
}

bool PictureCache::finishFill(const Key& key, CachedTexture& entry, bool wait) {
  const auto it = fills_.find(key);
  if (it == fills_.end()) return false;
  std::shared_ptr<Fill> fill = it->second;
  {
    std::unique_lock lock(mutex_);
    if (!fill->done) {
      if (!wait) return false;
      done_.wait(lock, [&] { return fill->done; });
    }
  }
  fills_.erase(it);
  SDL_UnlockTexture(fill->lent.texture.get());
  if (!fill->ok || entry.texture) return false;
  setLinear(fill->lent.texture.get());
  entry.texture = std::move(fill->lent.texture);
  held_ += entry.bytes();
  ++stats_.texturesMade;
  return true;
}

void PictureCache::dropFill(const Key& key) {
  const auto it = fills_.find(key);
  if (it == fills_.end()) return;
  orphanFills_.push_back(std::move(it->second));
  fills_.erase(it);
}

void PictureCache::rest(CachedTexture& entry) {
  if (!entry.texture) return;
  held_ -= entry.bytes();
  released_.push_back({std::move(entry.texture), entry.bytes()});
}

const CachedTexture* PictureCache::texture(const std::string& name, float drawnWidth,
                                           std::uint64_t frame) {
  Source& s = source(name);
  if (!s.ok) return nullptr;
  const int width = widthFor(s, drawnWidth);
  if (auto it = served(name, width); it != textures_.end()) return use(it->second, name, frame);
  if (s.solid) return storeSolid({name, width}, s, frame);

  // Warmed and not collected yet: take the worker's result, waiting for it
  // when a worker is on it, or rasterise it here when it is still queued.
  {
    std::unique_lock lock(mutex_);
    auto j = jobs_.lower_bound({name, width});
    if (j != jobs_.end() && j->first.first == name && j->first.second <= width * 2) {
      std::shared_ptr<Job> job = j->second;
      const Key key = j->first;
      jobs_.erase(j);
      if (job->state == Job::Queued) {
        unqueue(job);
      } else {
        job->urgent = true;
        wake_.notify_all();
        done_.wait(lock, [&] { return job->state == Job::Done; });
        Raster result = takeResult(*job);
        lock.unlock();
        wake_.notify_all();
        return store(key, std::move(result), frame, job->warmed, true);
      }
    }
  }
  return store({name, width}, rasteriseHere(s, width), frame, false, true);
}

const CachedTexture* PictureCache::textureNow(const std::string& name, float drawnWidth,
                                              std::uint64_t frame, bool* standIn) {
  *standIn = false;
  Source& s = source(name);
  if (!s.ok) return nullptr;
  const int width = widthFor(s, drawnWidth);
  if (s.solid || served(name, width) != textures_.end()) return texture(name, drawnWidth, frame);
  // A worker's result that serves it: taken when finished.
  std::optional<Raster> done;
  Key doneKey;
  bool coming = false, doneWarmed = false;
  {
    std::lock_guard lock(mutex_);
    auto j = jobs_.lower_bound({name, width});
    if (j != jobs_.end() && j->first.first == name && j->first.second <= width * 2) {
      coming = true;
      if (j->second->state == Job::Done) {
        done = takeResult(*j->second);
        doneWarmed = j->second->warmed;
        doneKey = j->first;
        jobs_.erase(j);
      }
    }
  }
  if (done) {
    wake_.notify_all();
    return store(doneKey, std::move(*done), frame, doneWarmed, true);
  }
  // The held size nearest above the draw, else the largest below it.
  auto best = textures_.end();
  for (auto it = textures_.lower_bound({name, 0}); it != textures_.end() && it->first.first == name; ++it) {
    if (!it->second.whole()) continue;
    const int w = it->first.second, b = best == textures_.end() ? 0 : best->first.second;
    if (best == textures_.end() || (b < width && w > b) || (w >= width && w < b)) best = it;
  }
  if (best == textures_.end()) {
    // Held at no size: left out of this frame while a worker makes it.
    if (!coming) queueJob({name, width}, s, true);
    *standIn = true;
    return nullptr;
  }
  if (!coming) queueJob({name, width}, s, false);
  *standIn = true;
  return use(best->second, name, frame);
}

CachedTexture* PictureCache::store(const Key& key, Raster result, std::uint64_t frame, bool warmed, bool draw) {
  const std::string& name = key.first;
  SDL_Surface* surface = result.surface;
  if (result.solid) {
    Source& s = sources_[name];
    s.solid = true;
    s.colour = result.colour;
    if (surface) SDL_FreeSurface(surface);
    CachedTexture* t = storeSolid(key, s, frame);
    if (t && warmed) t->warmedFrame = frame;
    return t;
  }
  if (!surface && !result.packed) {
    fail(name, "the SVG cannot be rendered: " + result.error);
    sources_[name].ok = false;
    return nullptr;
  }
  CachedTexture entry;
  entry.opaque = result.opaque;
  if (warmed) entry.warmedFrame = frame;
  entry.lastFrame = frame;
  entry.packed = std::move(result.packed);
  if (surface) {
    entry.width = entry.heldWidth = surface->w;
    entry.height = entry.heldHeight = surface->h;
  } else {
    entry.width = entry.heldWidth = entry.packed->width;
    entry.height = entry.heldHeight = entry.packed->height;
  }
  if (result.part.w > 0) {
    // A part: the picture's own size stays what a draw sees.
    entry.part = result.part;
    entry.width = key.second;
    entry.height = fullHeight(sources_[name].natural, key.second);
  }
  // A surface at hand becomes the texture at once when a draw waits for it,
  // or when it cannot rest packed.
  if (surface && (draw || !entry.packed)) {
    entry.texture.reset(textureFrom(renderer_, surface));
    if (!entry.texture) {
      SDL_FreeSurface(surface);
      log_.warnOnce("picture-texture:" + name, "picture '" + name + "' at " + std::to_string(key.second) +
                                                   " px has no texture: " + SDL_GetError());
      return nullptr;
    }
    setLinear(entry.texture.get());
  }
  if (surface) SDL_FreeSurface(surface);
  if (auto old = textures_.find(key); old != textures_.end()) {
    dropFill(key);
    rest(old->second);
    packedHeld_ -= old->second.packedBytes();
  }
  held_ += entry.textureBytes();
  packedHeld_ += entry.packedBytes();
  auto [pos, inserted] = textures_.insert_or_assign(key, std::move(entry));
  if (draw && !pos->second.texture && !makeTexture(pos->second, name)) return nullptr;
  return &pos->second;
}

CachedTexture* PictureCache::storeSolid(const Key& key, const Source& s, std::uint64_t frame) {
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.lastFrame = frame;
    return &it->second;
  }
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, kSolidPixels, kSolidPixels, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!small) return nullptr;
  SDL_FillRect(small, nullptr, SDL_MapRGBA(small->format, s.colour.r, s.colour.g, s.colour.b, s.colour.a));
  CachedTexture entry;
  entry.texture.reset(textureFrom(renderer_, small));
  SDL_FreeSurface(small);
  if (!entry.texture) return nullptr;
  setLinear(entry.texture.get());
  entry.solid = true;
  entry.opaque = s.colour.a == 255;
  entry.colour = s.colour;
  entry.width = key.second;
  entry.height = std::max(1, static_cast<int>(std::lround(key.second / s.aspect)));
  entry.heldWidth = entry.heldHeight = kSolidPixels;
  entry.lastFrame = frame;
  held_ += entry.bytes();
  return &textures_.insert_or_assign(key, std::move(entry)).first->second;
}

void PictureCache::warm(const std::string& name, float drawnWidth, std::uint64_t frame) {
  Source& s = source(name);
  if (!s.ok) return;
  const int width = widthFor(s, drawnWidth);
  if (auto it = served(name, width); it != textures_.end()) {
    it->second.lastFrame = it->second.warmedFrame = frame;  // wanted again: not released
    return;
  }
  if (s.solid) {
    if (CachedTexture* t = storeSolid({name, width}, s, frame)) t->warmedFrame = frame;
    return;
  }
#ifdef __EMSCRIPTEN__
  return;  // no threads in the browser: the first draw rasterises it
#endif
  {
    std::lock_guard lock(mutex_);
    auto j = jobs_.lower_bound({name, width});
    if (j != jobs_.end() && j->first.first == name && j->first.second <= width * 2) {
      j->second->warmed = true;
      return;
    }
  }
  queueJob({name, width}, s, true);
}

bool PictureCache::startWorkers() {
#ifdef __EMSCRIPTEN__
  return false;
#endif
  if (!workers_.empty()) return true;
  // One core stays with the game; at most three rasterise.
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned n = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
  for (unsigned i = 0; i < n; ++i)
    if (std::thread t = startThread([this] { workerLoop(); }); t.joinable()) workers_.push_back(std::move(t));
  return !workers_.empty();
}

void PictureCache::queueJob(const Key& key, const Source& s, bool warmed, SDL_Rect part) {
  const std::size_t bytes =
      part.w > 0 ? static_cast<std::size_t>(part.w) * part.h * 4 : estimatedBytes(key.second, s.aspect);
  {
    std::lock_guard lock(mutex_);
    if (auto j = jobs_.find(key); j != jobs_.end()) {
      Job& job = *j->second;
      job.warmed = job.warmed || warmed;
      // Still queued: it rasterises the part on screen now. (One running
      // for another part is followed by another job once it is taken.)
      if (job.state == Job::Queued && !covers(job.part, part)) {
        job.part = part;
        job.bytes = bytes;
      }
      return;
    }
    auto job = std::make_shared<Job>();
    job->name = key.first;
    job->svg = s.svg;
    job->probe = s.probe;
    job->width = key.second;
    job->part = part;
    job->bytes = bytes;
    job->warmed = warmed;
    jobs_[key] = job;
    // No threads in the browser, nor when no worker can be started: the
    // job is done here, at once, and taken like a worker's result.
    if (!startWorkers()) {
      finishJob(*job);
      return;
    }
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool PictureCache::takeJob(const Key& key, const Source& s, std::uint64_t frame,
                           const CachedTexture** out, bool wait, SDL_Rect part) {
  std::shared_ptr<Job> job;
  {
    std::unique_lock lock(mutex_);
    auto j = jobs_.find(key);
    if (j == jobs_.end()) return false;
    job = j->second;
    if (job->state == Job::Queued && !covers(job->part, part)) {
      job->part = part;
      job->bytes = part.w > 0 ? static_cast<std::size_t>(part.w) * part.h * 4 : estimatedBytes(key.second, s.aspect);
    }
    if (!wait && job->state != Job::Done) {
      *out = nullptr;
      return true;
    }
    jobs_.erase(j);
    if (job->state == Job::Queued) {
      unqueue(job);
    } else {
      job->urgent = true;
      wake_.notify_all();
      done_.wait(lock, [&] { return job->state == Job::Done; });
      Raster result = takeResult(*job);
      lock.unlock();
      wake_.notify_all();
      const bool enough = result.solid || covers(result.part, part);
      CachedTexture* t = store(key, std::move(result), frame, job->warmed, enough);
      // Another part than the one on screen now: rasterised again, here
      // when the draw waits, else by a worker.
      if (t && !covers(t->part, part)) {
        if (!wait) {
          queueJob(key, s, job->warmed, part);
          t = nullptr;
        } else {
          t = store(key, rasteriseHere(s, key.second, part), frame, job->warmed, true);
        }
      }
      *out = t;
      return true;
    }
  }
  *out = store(key, rasteriseHere(s, key.second, part), frame, false, true);
  return true;
}

const CachedTexture* PictureCache::exact(const std::string& name, int width, std::uint64_t frame,
                                         bool warmIfMissing, bool wait, SDL_Rect onScreen) {
  Source& s = source(name);
  if (!s.ok || width < 1 || width > maxSize_ || width / s.aspect > maxSize_) return nullptr;
  const Key key{name, width};
  const auto it = textures_.find(key);
  // Held for another part than is on screen now: it moved, or the window
  // changed its shape.
  if (it != textures_.end() && !covers(it->second.part, cropFor(s, width, onScreen))) ++s.recrops;
  const SDL_Rect part = s.solid ? SDL_Rect{} : cropFor(s, width, onScreen);
  onScreen_[key] = part;
  if (it != textures_.end() && covers(it->second.part, part)) return use(it->second, name, frame);
  if (s.solid) return storeSolid(key, s, frame);
  const CachedTexture* taken = nullptr;
  if (takeJob(key, s, frame, &taken, wait, part)) return taken;
  if (warmIfMissing) queueJob(key, s, false, part);
  return nullptr;
}

void PictureCache::warmExact(const std::string& name, int width, std::uint64_t frame, SDL_Rect onScreen) {
  Source& s = source(name);
  if (!s.ok || width < 1 || width > maxSize_ || width / s.aspect > maxSize_) return;
  const Key key{name, width};
  const auto it = textures_.find(key);
  if (it != textures_.end() && !covers(it->second.part, cropFor(s, width, onScreen))) ++s.recrops;
  const SDL_Rect part = s.solid ? SDL_Rect{} : cropFor(s, width, onScreen);
  onScreen_[key] = part;
  if (it != textures_.end()) {
    it->second.lastFrame = it->second.warmedFrame = frame;
    if (covers(it->second.part, part)) return;
  }
  if (s.solid) {
    if (CachedTexture* t = storeSolid(key, s, frame)) t->warmedFrame = frame;
    return;
  }
  queueJob(key, s, true, part);
}

void PictureCache::finishJob(Job& job) {
  Raster r;
  if (const std::string* text = job.svg->get()) r.surface = rasterise(*text, job.width, job.part, &r.error, &r.part);
  analyse(r.surface, r.opaque, r.solid, r.colour);
  if (r.part.w > 0) r.solid = false;  // of one colour in a part only, maybe
  job.result = std::move(r);
  job.state = Job::Done;
}

void PictureCache::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty() || !fillQueue_.empty(); });
    if (stop_) return;
    if (!fillQueue_.empty()) {
      std::shared_ptr<Fill> fill = std::move(fillQueue_.front());
      fillQueue_.pop_front();
      lock.unlock();
      const bool ok = unpackPixels(*fill->packed, fill->lent.pixels, fill->lent.pitch);
      lock.lock();
      fill->ok = ok;
      fill->done = true;
      done_.notify_all();
      continue;
    }
    std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    job->state = Job::Running;
    // Written to the store once the result is out, off the renderer's way.
    std::optional<std::pair<std::uint64_t, PictureStore::Entry>> toKeep;
    Probe& probe = *job->probe;
    if (probedSolid(probe, *job->svg, job->bytes, lock)) {
      job->result.solid = true;
      job->result.opaque = probe.colour.a == 255;
      job->result.colour = probe.colour;
    } else {
      // Room for it among the pictures in flight; a draw waiting for it
      // does not wait for others to be taken.
      wake_.wait(lock, [&] {
        return stop_ || job->urgent || inFlight_ == 0 || inFlight_ + job->bytes <= kInFlightBytes;
      });
      if (stop_) return;
      job->reserved = job->bytes;
      inFlight_ += job->reserved;
      lock.unlock();
      Raster r;
      const std::string* text = job->svg->get();
      // A large picture rasterised by an earlier run (or earlier in this
      // one) is read back instead: the same pixels and flags.
      const bool stored = store_ && text && job->bytes >= PictureStore::kMinPixelBytes;
      const std::uint64_t storeKey = stored ? PictureStore::keyOf(*text, job->width, job->part) : 0;
      bool read = false;
      if (stored)
        if (auto e = store_->find(storeKey)) {
          r.packed = std::move(e->packed);
          r.part = e->part;
          r.opaque = e->opaque;
          r.solid = e->solid;
          r.colour = e->colour;
          read = true;
        }
      if (!read) {
        if (text) r.surface = rasterise(*text, job->width, job->part, &r.error, &r.part);
        else r.error = "the file cannot be read";
        analyse(r.surface, r.opaque, r.solid, r.colour);
        if (r.part.w > 0) r.solid = false;  // of one colour in a part only, maybe
      }
      const std::size_t bytes = r.surface ? static_cast<std::size_t>(r.surface->pitch) * r.surface->h : 0;
      if (r.surface && !r.solid) r.packed = packPixels(r.surface);
      if (r.surface && (r.solid || r.packed)) {
        SDL_FreeSurface(r.surface);
        r.surface = nullptr;
      }
      if (stored && !read && r.packed) toKeep = {storeKey, {r.packed, r.part, r.opaque, r.solid, r.colour}};
      lock.lock();
      rasterised_ += bytes;
      if (read) ++storedRead_;
      if ((bytes || read) && probe.state == Probe::Unknown && r.part.w == 0) {
        probe.state = r.solid ? Probe::Solid : Probe::Varied;
        probe.colour = r.colour;
      }
      if (!r.surface) {
        // Packed: nothing large is left waiting to be taken.
        inFlight_ -= job->reserved;
        job->reserved = 0;
        wake_.notify_all();
      }
      job->result = std::move(r);
    }
    job->state = Job::Done;
    done_.notify_all();
    if (toKeep) {
      lock.unlock();
      store_->keep(toKeep->first, toKeep->second);
      lock.lock();
    }
  }
}

void PictureCache::collect(std::uint64_t frame, std::size_t byteBudget) {
  logStore();
  frame_ = frame;
  readyBudget_ = byteBudget;
  struct Ready {
    Key key;
    Raster result;
    bool warmed;
  };
  std::vector<Ready> ready;
  {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (auto it = jobs_.begin(); it != jobs_.end() && (ready.empty() || bytes < byteBudget);) {
      if (it->second->state != Job::Done) {
        ++it;
        continue;
      }
      if (const SDL_Surface* sf = it->second->result.surface) bytes += static_cast<std::size_t>(sf->w) * sf->h * 4;
      ready.push_back({it->first, takeResult(*it->second), it->second->warmed});
      it = jobs_.erase(it);
    }
  }
  if (!ready.empty()) wake_.notify_all();
  for (auto& r : ready) store(r.key, std::move(r.result), frame, r.warmed, false);
}

bool PictureCache::ready(const std::string& name, int width, bool exactSize) {
  const Source& s = source(name);
  if (!s.ok || s.solid) return true;
  auto it = exactSize ? textures_.find({name, width}) : served(name, widthFor(s, static_cast<float>(width)));
  if (it == textures_.end()) return false;
  if (exactSize)
    if (auto part = onScreen_.find({name, width}); part != onScreen_.end() && !covers(it->second.part, part->second))
      return false;
  CachedTexture& entry = it->second;
  if (entry.texture) return true;
  entry.lastFrame = std::max(entry.lastFrame, frame_);
  // Filled on a worker where the renderer lends its textures' pixels.
  if (fills_.count(it->first)) return finishFill(it->first, entry, false);
  if (startFill(it->first, entry)) return false;
  if (readyBudget_ == 0) return false;
  readyBudget_ -= std::min(readyBudget_, entry.bytes());
  return makeTexture(entry, name);
}

bool PictureCache::coversOpaque(const std::string& name, int width, SDL_Rect onScreen) {
  const Source& s = source(name);
  if (!s.ok) return false;
  const auto it = textures_.find({name, width});
  if (it == textures_.end()) return false;
  const CachedTexture& t = it->second;
  if (t.solid) return t.colour.a == 255;
  return t.opaque && covers(t.part, cropFor(s, width, onScreen));
}

void PictureCache::unqueue(const std::shared_ptr<Job>& job) {
  if (auto q = std::find(queue_.begin(), queue_.end(), job); q != queue_.end()) queue_.erase(q);
  else if (auto a = std::find(aside_.begin(), aside_.end(), job); a != aside_.end()) aside_.erase(a);
}

void PictureCache::setAside(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [&](const std::shared_ptr<Job>& job) {
    if (std::find(names.begin(), names.end(), job->name) == names.end()) return false;
    aside_.push_back(job);
    return true;
  });
}

// aside_ is the renderer's thread's own: the workers never see it.
void PictureCache::giveBack() {
  if (aside_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), aside_.begin(), aside_.end());
    aside_.clear();
  }
  wake_.notify_all();
}

void PictureCache::dropSetAside() {
  if (aside_.empty()) return;
  std::lock_guard lock(mutex_);
  for (const auto& job : aside_) jobs_.erase({job->name, job->width});
  aside_.clear();
}

bool PictureCache::waitForWorker(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  auto anyDone = [&] {
    for (const auto& [key, job] : jobs_)
      if (job->state == Job::Done) return true;
    for (const auto& [key, fill] : fills_)
      if (fill->done) return true;
    return false;
  };
  if (jobs_.empty() && fills_.empty()) return false;
  return done_.wait_until(lock, deadline, anyDone);
}

std::size_t PictureCache::warming() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

PictureCache::Stats PictureCache::stats() const {
  Stats s = stats_;
  std::lock_guard lock(mutex_);
  s.rasterisedBytes = rasterised_;
  s.storedRead = storedRead_;
  return s;
}

SDL_Texture* PictureCache::placeholder() {
  if (placeholder_) return placeholder_.get();
  // 8 x 8 checks of 8 pixels, and a question mark of 4-pixel cells on a
  // white card in the middle.
  constexpr int kSize = 64, kCheck = 8, kCell = 4, kCard = 36;
  static const char* kGlyph[] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  const Uint32 magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
  const Uint32 white = SDL_MapRGBA(s->format, 255, 255, 255, 255);
  const Uint32 ink = SDL_MapRGBA(s->format, 20, 20, 20, 255);
  const int card = (kSize - kCard) / 2;
  const int gx = (kSize - 5 * kCell) / 2, gy = (kSize - 7 * kCell) / 2;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Uint32 c = ((x / kCheck + y / kCheck) % 2) ? white : magenta;
      if (x >= card && y >= card && x < card + kCard && y < card + kCard) c = white;
      const int cx = (x - gx) / kCell, cy = (y - gy) / kCell;
      if (x >= gx && y >= gy && cx < 5 && cy < 7 && kGlyph[cy][cx] == '#') c = ink;
      px[y * (s->pitch / 4) + x] = c;
    }
  placeholder_.reset(textureFrom(renderer_, s));
  SDL_FreeSurface(s);
  if (placeholder_) SDL_SetTextureBlendMode(placeholder_.get(), SDL_BLENDMODE_BLEND);
  return placeholder_.get();
}

void PictureCache::endFrame(std::uint64_t frame) {
  if (!orphanFills_.empty()) {
    std::lock_guard lock(mutex_);
    std::erase_if(orphanFills_, [&](const std::shared_ptr<Fill>& f) {
      if (!f->done) return false;
      SDL_UnlockTexture(f->lent.texture.get());
      released_.push_back({std::move(f->lent.texture), f->packed->bytes.size()});
      return true;
    });
  }
  std::size_t freed = 0;
  while (!released_.empty() && freed < kReleaseBytesPerFrame) {
    freed += released_.back().bytes;
    released_.pop_back();
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    CachedTexture& t = it->second;
    const std::uint64_t idle = frame - std::min(frame, t.lastFrame);
    if (t.warmedFrame < viewFrame_ && idle > kPictureIdleFrames) {
      dropFill(it->first);
      rest(t);
      packedHeld_ -= t.packedBytes();
      it = textures_.erase(it);
      continue;
    }
    if (t.packed && idle > kTextureIdleFrames) rest(t);
    ++it;
  }
  keepWithinBounds(frame);
}

void PictureCache::keepWithinBounds(std::uint64_t frame) {
  // Textures: the least recently drawn go back to their packed pictures
  // (or are forgotten, when they have none); what this frame drew stays.
  std::size_t evicted = 0, evictedBytes = 0;
  while (held_ > limits_.textureBytes) {
    auto oldest = textures_.end();
    for (auto it = textures_.begin(); it != textures_.end(); ++it)
      if (it->second.texture && !it->second.solid && it->second.lastFrame < frame &&
          (oldest == textures_.end() || it->second.lastFrame < oldest->second.lastFrame))
        oldest = it;
    if (oldest == textures_.end()) break;
    ++evicted;
    evictedBytes += oldest->second.bytes();
    rest(oldest->second);
    if (!oldest->second.packed) {
      dropFill(oldest->first);
      textures_.erase(oldest);
    }
  }
  if (evicted) {
    stats_.texturesEvicted += evicted;
    log_.info("pictures: let " + std::to_string(evicted) + " textures (" + megabytes(evictedBytes) +
              ") go early to stay within " + megabytes(limits_.textureBytes));
  }
  // Packed pictures: the least recently used that no view on screen wants.
  evicted = evictedBytes = 0;
  while (packedHeld_ > limits_.packedBytes) {
    auto oldest = textures_.end();
    for (auto it = textures_.begin(); it != textures_.end(); ++it)
      if (it->second.packed && it->second.warmedFrame < viewFrame_ && it->second.lastFrame < frame &&
          (oldest == textures_.end() || it->second.lastFrame < oldest->second.lastFrame))
        oldest = it;
    if (oldest == textures_.end()) break;
    ++evicted;
    evictedBytes += oldest->second.packedBytes();
    dropFill(oldest->first);
    rest(oldest->second);
    packedHeld_ -= oldest->second.packedBytes();
    textures_.erase(oldest);
  }
  if (evicted) {
    stats_.picturesEvicted += evicted;
    log_.info("pictures: forgot " + std::to_string(evicted) + " pictures no view on screen wants (" +
              megabytes(evictedBytes) + " packed) to stay within " + megabytes(limits_.packedBytes));
  }
}

void PictureCache::releaseUntouchedSince(std::uint64_t frame) {
  viewFrame_ = frame;
  std::erase_if(onScreen_, [&](const auto& e) {
    const auto it = textures_.find(e.first);
    return it == textures_.end() || it->second.lastFrame < frame;
  });
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.lastFrame < frame) {
      dropFill(it->first);
      rest(it->second);
      packedHeld_ -= it->second.packedBytes();
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void PictureCache::clear() {
  // No worker may still be writing into a texture that goes: fills not
  // started are dropped, those started waited for.
  {
    std::unique_lock lock(mutex_);
    for (auto& f : fillQueue_) f->done = true;
    fillQueue_.clear();
    done_.wait(lock, [&] {
      for (const auto& [key, f] : fills_)
        if (!f->done) return false;
      for (const auto& f : orphanFills_)
        if (!f->done) return false;
      return true;
    });
  }
  fills_.clear();
  orphanFills_.clear();
  // The packed pictures stay: their textures are made again when drawn.
  for (auto it = textures_.begin(); it != textures_.end();) {
    it->second.texture.reset();
    if (it->second.packed) {
      ++it;
    } else {
      it = textures_.erase(it);
    }
  }
  released_.clear();
  placeholder_.reset();
  held_ = 0;
}

SDL_Rect partOnScreen(const SDL_Rect& box, int width, int height) {
  const SDL_Rect screen{0, 0, width, height};
  SDL_Rect in;
  if (!SDL_IntersectRect(&box, &screen, &in) || SDL_RectEquals(&in, &box)) return {};
  return {in.x - box.x, in.y - box.y, in.w, in.h};
}

bool clipToHeld(const CachedTexture& t, SDL_Rect& src, SDL_Rect& dst) {
  if (t.whole()) return true;
  SDL_Rect in;
  if (!SDL_IntersectRect(&src, &t.part, &in)) return false;
  // The same share of the destination (one to one for a plain copy).
  const double kx = src.w > 0 ? static_cast<double>(dst.w) / src.w : 1;
  const double ky = src.h > 0 ? static_cast<double>(dst.h) / src.h : 1;
  const int x0 = dst.x + static_cast<int>(std::lround((in.x - src.x) * kx));
  const int y0 = dst.y + static_cast<int>(std::lround((in.y - src.y) * ky));
  const int x1 = dst.x + static_cast<int>(std::lround((in.x + in.w - src.x) * kx));
  const int y1 = dst.y + static_cast<int>(std::lround((in.y + in.h - src.y) * ky));
  dst = {x0, y0, x1 - x0, y1 - y0};
  src = {in.x - t.part.x, in.y - t.part.y, in.w, in.h};
  return dst.w > 0 && dst.h > 0;
}

}  // namespace rt::render_detail
