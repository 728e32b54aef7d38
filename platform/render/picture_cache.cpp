#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render/caches.h"
#include "platform/render/pixel_draw.h"
#include "platform/render/render.h"
#include "platform/render/texture_size.h"

namespace rt::render_detail {

namespace {
// Rasterised pictures kept between frames. Past it, the least recently
// drawn sizes are released.
constexpr std::size_t kPictureBudget = std::size_t(40) << 20;
// A size not drawn for this many frames (three seconds at 60 fps), unless
// a view on screen warmed it, is released: sizes a tween or a slow
// animation passes through do not pile up.
constexpr std::uint64_t kPictureIdleFrames = 180;
// Finished and not yet taken by the renderer's thread, at most about this
// many bytes of pictures: the workers pause past it.
constexpr std::size_t kFinishedBytes = std::size_t(8) << 20;
// Pictures released at a view change are destroyed this many bytes a frame.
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
}  // namespace

PictureCache::PictureCache(SDL_Renderer* renderer, std::string folder, Log& log, int maxTextureSize)
    : renderer_(renderer), folder_(std::move(folder)), log_(log), maxSize_(maxTextureSize) {
#if defined(__GLIBC__)
  // Pictures' pixels come and go in blocks of megabytes at every view
  // change, from several threads. glibc would raise its threshold for
  // mapping blocks of their own after the first one is freed and serve the
  // next ones from its heaps, where freed pictures stay part of the
  // process; with a fixed threshold every such block goes back to the
  // system when freed.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void PictureCache::fail(const std::string& name, const std::string& why) {
  log_.warnOnce("picture:" + name,
                "picture '" + name + "' cannot be loaded (" + why + "); drawing a placeholder");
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
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fail(name, "no file " + file.filename().string() + " in the pictures folder");
    return s;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const auto size = svgNativeSize(text.str());
  if (!size) {
    fail(name, "the SVG has no width, height or viewBox");
    return s;
  }
  s.svg = std::make_shared<const std::string>(text.str());
  s.aspect = size->x / size->y;
  s.ok = true;
  return s;
}

float PictureCache::aspect(const std::string& name) {
  const Source& s = source(name);
  return s.ok ? s.aspect : 0.f;
}

namespace {
// Whether every pixel of a 32-bit surface is fully opaque, and whether all
// are one colour (a plain white card, a tinted overlay).
void analyse(SDL_Surface* s, bool& opaque, bool& solid, SDL_Color& colour) {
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
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, width, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!surface) *error = IMG_GetError();
  return surface;
}
}  // namespace

PictureCache::~PictureCache() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& [key, job] : jobs_)
    if (job->surface) SDL_FreeSurface(job->surface);
}

int PictureCache::widthFor(const Source& s, float drawnWidth) const {
  int width = textureWidthFor(drawnWidth, maxSize_);
  // A very tall picture is limited by its height instead.
  if (width / s.aspect > maxSize_) width = std::max(1, static_cast<int>(maxSize_ * s.aspect));
  return width;
}

// A size already rasterised that is at most twice as wide serves too, so
// drawing one picture at many nearby sizes does not rasterise it again.
std::map<PictureCache::Key, CachedTexture>::iterator PictureCache::served(const std::string& name,
                                                                          int width) {
  auto it = textures_.lower_bound({name, width});
  if (it != textures_.end() && it->first.first == name && it->first.second <= width * 2) return it;
  return textures_.end();
}

const CachedTexture* PictureCache::texture(const std::string& name, float drawnWidth,
                                           std::uint64_t frame) {
  Source& s = source(name);
  if (!s.ok) return nullptr;
  const int width = widthFor(s, drawnWidth);
  if (auto it = served(name, width); it != textures_.end()) {
    it->second.lastFrame = frame;
    return &it->second;
  }
  if (s.solid) return storeSolid({name, width}, s, frame);

  // Warmed and not collected yet: take the worker's result, waiting for it
  // when a worker is on it, or rasterise it here when it is still queued.
  std::shared_ptr<Job> job;
  bool here = true;
  {
    std::unique_lock lock(mutex_);
    auto j = jobs_.lower_bound({name, width});
    if (j != jobs_.end() && j->first.first == name && j->first.second <= width * 2) {
      job = j->second;
      const Key key = j->first;
      jobs_.erase(j);
      if (job->state == Job::Queued) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), job));
      } else {
        done_.wait(lock, [&] { return job->state == Job::Done; });
        here = false;
      }
      if (!here) {
        SDL_Surface* surface = std::exchange(job->surface, nullptr);
        const std::string error = job->error;
        lock.unlock();
        return store(key, surface, error, frame, job.get());
      }
    }
  }
  std::string error;
  SDL_Surface* surface = rasterise(*s.svg, width, &error);
  return store({name, width}, surface, error, frame);
}

const CachedTexture* PictureCache::textureNow(const std::string& name, float drawnWidth,
                                              std::uint64_t frame, bool* standIn) {
  *standIn = false;
  Source& s = source(name);
  if (!s.ok) return nullptr;
  const int width = widthFor(s, drawnWidth);
  if (s.solid || served(name, width) != textures_.end()) return texture(name, drawnWidth, frame);
  // A worker's result that serves it: taken when finished.
  std::shared_ptr<Job> done;
  Key doneKey;
  bool coming = false;
  {
    std::lock_guard lock(mutex_);
    auto j = jobs_.lower_bound({name, width});
    if (j != jobs_.end() && j->first.first == name && j->first.second <= width * 2) {
      coming = true;
      if (j->second->state == Job::Done) {
        done = j->second;
        doneKey = j->first;
        jobs_.erase(j);
      }
    }
  }
  if (done) return store(doneKey, std::exchange(done->surface, nullptr), done->error, frame, done.get());
  // The held size nearest above the draw, else the largest below it.
  auto best = textures_.end();
  for (auto it = textures_.lower_bound({name, 0}); it != textures_.end() && it->first.first == name; ++it) {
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
  best->second.lastFrame = frame;
  *standIn = true;
  return &best->second;
}

const CachedTexture* PictureCache::store(const Key& key, SDL_Surface* surface,
                                         const std::string& error, std::uint64_t frame,
                                         const Job* seen) {
  if (seen) wake_.notify_all();  // a worker paused on finished pictures may go on
  const std::string& name = key.first;
  if (!surface) {
    fail(name, "the SVG cannot be rendered: " + error);
    sources_[name].ok = false;
    return nullptr;
  }
  CachedTexture entry;
  if (seen) {
    entry.opaque = seen->opaque;
    entry.solid = seen->solid;
    entry.colour = seen->colour;
    if (seen->warmed) entry.warmedFrame = frame;
  } else {
    analyse(surface, entry.opaque, entry.solid, entry.colour);
  }
  if (entry.solid) {
    Source& s = sources_[name];
    s.solid = true;
    s.colour = entry.colour;
    SDL_FreeSurface(surface);
    CachedTexture* t = storeSolid(key, s, frame);
    if (t && seen && seen->warmed) t->warmedFrame = frame;
    return t;
  }
  entry.texture.reset(textureFrom(renderer_, surface));
  entry.width = entry.heldWidth = surface->w;
  entry.height = entry.heldHeight = surface->h;
  SDL_FreeSurface(surface);
  if (!entry.texture) {
    log_.warnOnce("picture-texture:" + name, "picture '" + name + "' at " + std::to_string(key.second) +
                                                 " px has no texture: " + SDL_GetError());
    return nullptr;
  }
  setLinear(entry.texture.get());
  entry.lastFrame = frame;
  if (auto old = textures_.find(key); old != textures_.end()) held_ -= old->second.bytes();
  held_ += entry.bytes();
  auto [pos, inserted] = textures_.insert_or_assign(key, std::move(entry));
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

void PictureCache::queueJob(const Key& key, const Source& s, bool warmed) {
  {
    std::lock_guard lock(mutex_);
    if (auto j = jobs_.find(key); j != jobs_.end()) {
      j->second->warmed = j->second->warmed || warmed;
      return;
    }
    auto job = std::make_shared<Job>();
    job->svg = s.svg;
    job->width = key.second;
    job->warmed = warmed;
    jobs_[key] = job;
    queue_.push_back(std::move(job));
    if (workers_.empty()) {
      // One core stays with the game; at most three rasterise.
      const unsigned cores = std::thread::hardware_concurrency();
      const unsigned n = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
      for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { workerLoop(); });
    }
  }
  wake_.notify_one();
}

bool PictureCache::takeJob(const Key& key, const Source& s, std::uint64_t frame,
                           const CachedTexture** out, bool wait) {
  std::shared_ptr<Job> job;
  {
    std::unique_lock lock(mutex_);
    auto j = jobs_.find(key);
    if (j == jobs_.end()) return false;
    if (!wait && j->second->state != Job::Done) {
      *out = nullptr;
      return true;
    }
    job = j->second;
    jobs_.erase(j);
    if (job->state == Job::Queued) {
      queue_.erase(std::find(queue_.begin(), queue_.end(), job));
    } else {
      done_.wait(lock, [&] { return job->state == Job::Done; });
      SDL_Surface* surface = std::exchange(job->surface, nullptr);
      const std::string error = job->error;
      lock.unlock();
      *out = store(key, surface, error, frame, job.get());
      return true;
    }
  }
  std::string error;
  SDL_Surface* surface = rasterise(*s.svg, key.second, &error);
  *out = store(key, surface, error, frame);
  return true;
}

const CachedTexture* PictureCache::exact(const std::string& name, int width, std::uint64_t frame,
                                         bool warmIfMissing, bool wait) {
  Source& s = source(name);
  if (!s.ok || width < 1 || width > maxSize_ || width / s.aspect > maxSize_) return nullptr;
  const Key key{name, width};
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.lastFrame = frame;
    return &it->second;
  }
  if (s.solid) return storeSolid(key, s, frame);
  const CachedTexture* taken = nullptr;
  if (takeJob(key, s, frame, &taken, wait)) return taken;
  if (warmIfMissing) queueJob(key, s, false);
  return nullptr;
}

void PictureCache::warmExact(const std::string& name, int width, std::uint64_t frame) {
  Source& s = source(name);
  if (!s.ok || width < 1 || width > maxSize_ || width / s.aspect > maxSize_) return;
  if (auto it = textures_.find({name, width}); it != textures_.end()) {
    it->second.lastFrame = it->second.warmedFrame = frame;
    return;
  }
  if (s.solid) {
    if (CachedTexture* t = storeSolid({name, width}, s, frame)) t->warmedFrame = frame;
    return;
  }
  queueJob({name, width}, s, true);
}

void PictureCache::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Finished pictures wait for the renderer's thread to take them; past a
    // few megabytes of them the workers pause, so rasterising a whole view
    // ahead does not hold it twice over.
    auto waiting = [&] {
      std::size_t bytes = 0;
      for (const auto& [key, job] : jobs_)
        if (job->state == Job::Done && job->surface)
          bytes += static_cast<std::size_t>(job->surface->pitch) * job->surface->h;
      return bytes;
    };
    wake_.wait(lock, [&] { return stop_ || (!queue_.empty() && waiting() < kFinishedBytes); });
    if (stop_) return;
    std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    job->state = Job::Running;
    lock.unlock();
    std::string error;
    SDL_Surface* surface = rasterise(*job->svg, job->width, &error);
    bool opaque = false, solid = false;
    SDL_Color colour{};
    analyse(surface, opaque, solid, colour);
    lock.lock();
    job->opaque = opaque;
    job->solid = solid;
    job->colour = colour;
    job->surface = surface;
    job->error = std::move(error);
    job->state = Job::Done;
    done_.notify_all();
  }
}

void PictureCache::collect(std::uint64_t frame, std::size_t byteBudget) {
  std::vector<std::pair<Key, std::shared_ptr<Job>>> ready;
  {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (auto it = jobs_.begin(); it != jobs_.end() && (ready.empty() || bytes < byteBudget);) {
      if (it->second->state != Job::Done) {
        ++it;
        continue;
      }
      if (it->second->surface)
        bytes += static_cast<std::size_t>(it->second->surface->w) * it->second->surface->h * 4;
      ready.emplace_back(it->first, std::move(it->second));
      it = jobs_.erase(it);
    }
  }
  if (!ready.empty()) wake_.notify_all();
  for (auto& [key, job] : ready) store(key, std::exchange(job->surface, nullptr), job->error, frame, job.get());
}

bool PictureCache::ready(const std::string& name, int width, bool exactSize) {
  const Source& s = source(name);
  if (!s.ok || s.solid) return true;
  if (exactSize) return textures_.count({name, width}) > 0;
  return served(name, widthFor(s, static_cast<float>(width))) != textures_.end();
}

bool PictureCache::waitForWorker(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  auto anyDone = [&] {
    for (const auto& [key, job] : jobs_)
      if (job->state == Job::Done) return true;
    return false;
  };
  if (jobs_.empty()) return false;
  return done_.wait_until(lock, deadline, anyDone);
}

std::size_t PictureCache::warming() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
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
  for (std::size_t freed = 0; !released_.empty() && freed < kReleaseBytesPerFrame; released_.pop_back())
    freed += released_.back().bytes();
  for (auto it = textures_.begin(); it != textures_.end();) {
    const CachedTexture& t = it->second;
    if (t.warmedFrame < viewFrame_ && frame - t.lastFrame > kPictureIdleFrames) {
      held_ -= t.bytes();
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  held_ = trimCache(textures_, held_, kPictureBudget, frame, kPictureIdleFrames * 1000);
}

void PictureCache::releaseUntouchedSince(std::uint64_t frame) {
  viewFrame_ = frame;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.lastFrame < frame) {
      held_ -= it->second.bytes();
      released_.push_back(std::move(it->second));
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void PictureCache::clear() {
  textures_.clear();
  released_.clear();
  placeholder_.reset();
  held_ = 0;
}

}  // namespace rt::render_detail
