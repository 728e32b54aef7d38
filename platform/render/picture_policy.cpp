// The picture cache's policy: which part of a large picture is rasterised,
// how long sizes and textures not drawn are kept, the bounds of the
// textures and the packed pictures and what goes first when one is passed,
// and letting go of what no view on screen wants.
#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/render/caches.h"
#include "platform/render/picture_cache_parts.h"
#include "platform/render/picture_store.h"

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
// A picture drawn as a plain copy that is larger than this, and of which at
// most kCropShare lies on screen, is rasterised only where it is on screen
// (at 16:9 a room made for windows up to 21:9 shows half of itself).
constexpr std::size_t kCropAboveBytes = std::size_t(1) << 20;
constexpr double kCropShare = 0.85;
// A picture whose part on screen changed this many times at a size already
// held (it moves) is rasterised whole from then on.
constexpr int kMaxRecrops = 4;
// The target whose pixels the default bounds are made for.
constexpr int kBoundsWidth = 1920, kBoundsHeight = 1080;

}  // namespace

PictureLimits PictureLimits::forTarget(int width, int height) {
  PictureLimits limits;
  const std::size_t pixels = frameBytes(width, height), made = frameBytes(kBoundsWidth, kBoundsHeight);
  if (pixels <= made) return limits;
  auto grown = [&](std::size_t bytes) {
    return static_cast<std::size_t>(static_cast<double>(bytes) * static_cast<double>(pixels) / static_cast<double>(made));
  };
  limits.textureBytes = grown(limits.textureBytes);
  limits.packedBytes = grown(limits.packedBytes);
  limits.releaseBytesPerFrame = grown(limits.releaseBytesPerFrame);
  return limits;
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

PictureCache::Stats PictureCache::stats() const {
  Stats s = stats_;
  std::lock_guard lock(mutex_);
  s.rasterisedBytes = rasterised_;
  s.storedRead = storedRead_;
  return s;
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
  while (!released_.empty() && freed < limits_.releaseBytesPerFrame) {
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

}  // namespace rt::render_detail
