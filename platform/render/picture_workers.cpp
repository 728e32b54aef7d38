// The picture cache's workers: threads that rasterise SVG pictures (or
// read them back from the picture store), analyse and pack them, and unpack
// packed pictures into textures lent for it; the queue they take from, and
// what the renderer's thread hands them and takes back.
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/render/caches.h"
#include "platform/drawing_libraries/drawing_libraries.h"
#include "platform/render/picture_cache_parts.h"
#include "platform/render/picture_store.h"
#include "platform/render/pixel_draw.h"
#include "platform/render/render.h"
#include "platform/threads/threads.h"

namespace rt::render_detail {

namespace {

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
  const libs::ImageCalls* img = libs::imageCalls(&why);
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

PictureCache::Raster PictureCache::awaitResult(Job& job, std::unique_lock<std::mutex>& lock) {
  job.urgent = true;
  wake_.notify_all();
  done_.wait(lock, [&] { return job.state == Job::Done; });
  Raster result = takeResult(job);
  lock.unlock();
  wake_.notify_all();
  return result;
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
      Raster result = awaitResult(*job, lock);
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

void PictureCache::warmExact(const std::string& name, int width, std::uint64_t frame, SDL_Rect onScreen) {
  Source& s = source(name);
  if (!fitsTexture(s, width)) return;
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
      unpackFirstFill(lock);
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
      std::size_t bytes = 0;
      bool read = false, keep = false;
      std::uint64_t storeKey = 0;
      Raster r = rasteriseJob(*job, &bytes, &read, &keep, &storeKey);
      if (keep) toKeep = {storeKey, {r.packed, r.part, r.opaque, r.solid, r.colour}};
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

void PictureCache::unpackFirstFill(std::unique_lock<std::mutex>& lock) {
  std::shared_ptr<Fill> fill = std::move(fillQueue_.front());
  fillQueue_.pop_front();
  lock.unlock();
  const bool ok = unpackPixels(*fill->packed, fill->lent.pixels, fill->lent.pitch);
  lock.lock();
  fill->ok = ok;
  fill->done = true;
  done_.notify_all();
}

PictureCache::Raster PictureCache::rasteriseJob(const Job& job, std::size_t* bytes, bool* read, bool* keep,
                                               std::uint64_t* storeKey) {
  Raster r;
  const std::string* text = job.svg->get();
  // A large picture rasterised by an earlier run (or earlier in this
  // one) is read back instead: the same pixels and flags.
  const bool stored = store_ && text && job.bytes >= PictureStore::kMinPixelBytes;
  *storeKey = stored ? PictureStore::keyOf(*text, job.width, job.part) : 0;
  if (stored)
    if (auto e = store_->find(*storeKey)) {
      r.packed = std::move(e->packed);
      r.part = e->part;
      r.opaque = e->opaque;
      r.solid = e->solid;
      r.colour = e->colour;
      *read = true;
    }
  if (!*read) {
    if (text) r.surface = rasterise(*text, job.width, job.part, &r.error, &r.part);
    else r.error = "the file cannot be read";
    analyse(r.surface, r.opaque, r.solid, r.colour);
    if (r.part.w > 0) r.solid = false;  // of one colour in a part only, maybe
  }
  *bytes = r.surface ? static_cast<std::size_t>(r.surface->pitch) * r.surface->h : 0;
  if (r.surface && !r.solid) r.packed = packPixels(r.surface);
  if (r.surface && (r.solid || r.packed)) {
    SDL_FreeSurface(r.surface);
    r.surface = nullptr;
  }
  *keep = stored && !*read && r.packed;
  return r;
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

}  // namespace rt::render_detail
