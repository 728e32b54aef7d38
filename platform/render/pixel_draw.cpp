/*
 * Draws fills, copies and stretches of 32-bit pixels straight into a target's memory, row by row,
 * four pixels at a time where the lanes are compiled in and one by one for the rest. copyPixels is
 * where every picture ends: stretchPixels goes to it directly when no scaling is needed, and
 * otherwise has SDL stretch into a buffer lent by Stretches and copies from that. drawUprightQuad
 * reduces four vertices to two rectangles and passes them on to stretchPixels. Stretches judges
 * age by its own frame count, so endFrame has to run once after each frame's drawing.
 */
#include "platform/render/pixel_draw.h"

#include <algorithm>
#include <tuple>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/render/pixel_arith.h"

namespace rt::render_detail {

using namespace pixel;

// The rectangle has to lie inside dst already, since nothing here clips it.
void blendFill(const Pixels& dst, const SDL_Rect& rect, SDL_Color c) {
  // SDL premultiplies the colour, then d = k * d / 255 + colour per channel.
  const unsigned a = c.a, k = 255 - a;
  // Rounded down: 240 at alpha 150 gives 36000 / 255 = 141. A premultiplied channel is at most a
  // and the target's share at most k, so their sum stays within 255 and cannot carry into the next
  // channel; over a target of 255 it is 105 + 141 = 246.
  const unsigned r = c.r * a / 255, g = c.g * a / 255, b = c.b * a / 255;
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    std::uint32_t* p = dst.row(y) + rect.x;
    int x = 0;
#if RT_PIXEL_LANES
    const __m128i kk = _mm_set1_epi16(static_cast<short>(k));
    const __m128i add = _mm_set_epi16(short(a), short(r), short(g), short(b), short(a), short(r), short(g), short(b));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= rect.w; x += 4) {
      __m128i* at = reinterpret_cast<__m128i*>(p + x);
      const __m128i px = _mm_loadu_si128(at);
      const __m128i lo = _mm_add_epi16(lanes255(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), kk)), add);
      const __m128i hi = _mm_add_epi16(lanes255(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), kk)), add);
      _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < rect.w; ++x) {
      const std::uint32_t d = p[x];
      p[x] = argb(div255(k * ch(d, 24)) + a, div255(k * ch(d, 16)) + r, div255(k * ch(d, 8)) + g,
                  div255(k * ch(d, 0)) + b);
    }
  }
}

void copyPixels(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                const SDL_Rect& from, SDL_Point at, SDL_Color mod, bool blend) {
  // SDL_UpperBlit's cutting: the part to the source, then the target's clip.
  int sx = from.x, sy = from.y, w = from.w, h = from.h;
  int dx = at.x, dy = at.y;
  // A part starting left of the source loses those columns and lands further right: sx -3, w 10,
  // dx 5 become 0, 7 and 8. sx is zeroed last because the two steps before it use its old value.
  if (sx < 0) w += sx, dx -= sx, sx = 0;
  w = std::min(w, src.w - sx);
  if (sy < 0) h += sy, dy -= sy, sy = 0;
  h = std::min(h, src.h - sy);
  SDL_Rect c{};
  const SDL_Rect whole{0, 0, dst.w, dst.h};
  if (!intersect(clip, whole, &c)) return;
  // Cutting on the left moves source and target together: with the clip at 3, dx -10, w 20 and sx
  // 2, the cut is 13, leaving dx 3, w 7 and sx 15. A width or height may go negative here; the
  // test after the cuts catches it.
  if (int cut = c.x - dx; cut > 0) w -= cut, dx += cut, sx += cut;
  if (int cut = dx + w - c.x - c.w; cut > 0) w -= cut;
  if (int cut = c.y - dy; cut > 0) h -= cut, dy += cut, sy += cut;
  if (int cut = dy + h - c.y - c.h; cut > 0) h -= cut;
  if (w <= 0 || h <= 0) return;
  // The branches below cannot be merged, because their formulas round differently. For source 100
  // at alpha 128 over 50, modulatedBlend with white gives 50 + 24 = 74, while blendAcross gives 25
  // + 50 = 75.
  const Modulation m = modulation(mod);
#if RT_PIXEL_LANES
  const __m128i modLanes = modulationLanes(m);
#endif
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* s = src.row(sy + y) + sx;
    std::uint32_t* d = dst.row(dy + y) + dx;
    int x = 0;
    if (m.any && blend) {
#if RT_PIXEL_LANES
      for (; x + 4 <= w; x += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        // The skip changes no result: at alpha 0 the target's factor is 255, and div255(255 * d)
        // is d again.
        if (coverage4(sp) == 1) continue;  // clear pixels leave the target as it is
        __m128i* to = reinterpret_cast<__m128i*>(d + x);
        _mm_storeu_si128(to, modulatedBlend4(sp, _mm_loadu_si128(to), modLanes, order));
      }
#endif
      for (; x < w; ++x) d[x] = modulatedBlend(unpack(s[x], order), d[x], m);
    } else if (m.any) {
#if RT_PIXEL_LANES
      for (; x + 4 <= w; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         modulatedCopy4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)), modLanes, order));
#endif
      for (; x < w; ++x) d[x] = modulatedCopy(unpack(s[x], order), m);
    } else if (!blend && order == Channels::Argb) {
      std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
    } else if (!blend) {
#if RT_PIXEL_LANES
      for (; x + 4 <= w; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         toArgb4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)), order));
#endif
      for (; x < w; ++x) d[x] = toArgb(s[x], order);
    } else {
      // Most of a picture is clear or opaque: those runs are skipped or copied.
#if RT_PIXEL_LANES
      const bool across = order == Channels::Abgr;
      for (; x + 4 <= w; x += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        __m128i* to = reinterpret_cast<__m128i*>(d + x);
        switch (coverage4(sp)) {
          case 1:
            break;
          case 2:
            _mm_storeu_si128(to, toArgb4(sp, order));
            break;
          default:
            _mm_storeu_si128(to, across ? blend4<true>(sp, _mm_loadu_si128(to), order)
                                        : blend4<false>(sp, _mm_loadu_si128(to), order));
        }
      }
#endif
      // The row's remainder has to choose its formula by the same test as the lanes, or the last
      // one to three pixels would round differently from their neighbours.
      if (order == Channels::Argb)
        for (; x < w; ++x) d[x] = blendAlike(s[x], d[x]);
      else
        for (; x < w; ++x) d[x] = blendAcross(s[x], d[x], order);
    }
  }
}

namespace {
constexpr std::size_t kKeptStretchBytes = std::size_t(4) << 20;
constexpr std::size_t kLargestKeptStretch = std::size_t(2) << 20;
constexpr std::uint64_t kScratchIdleFrames = 60;
}  // namespace

// The constants are floors, and a larger target raises them: 1920 x 1080 makes a frame of 8294400
// bytes, so that much may be kept in all and half of it in one stretch. Lowering the bound frees
// nothing until endFrame.
void Stretches::fitTarget(int width, int height) {
  const std::size_t frame = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4;
  keptBound_ = std::max(kKeptStretchBytes, frame);
  largestKept_ = std::max(kLargestKeptStretch, frame / 2);
}

// All seven fields take part; leaving one out would let two different stretches share one buffer.
bool Stretches::Key::operator<(const Key& o) const {
  return std::tie(serial, x, y, w, h, toW, toH) < std::tie(o.serial, o.x, o.y, o.w, o.h, o.toW, o.toH);
}

// Lends room for w * h pixels. Unless *kept comes back true the caller must fill it, even when the
// buffer is a newly kept one. Serial 0 means never keep. The key holds neither position nor
// colour, as both are applied later, when the buffer is copied.
std::uint32_t* Stretches::pixels(std::uint64_t serial, const SDL_Rect& part, int w, int h, bool* kept) {
  *kept = false;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  if (serial != 0) {
    const Key key{serial, part.x, part.y, part.w, part.h, w, h};
    if (auto it = kept_.find(key); it != kept_.end()) {
      it->second.frame = frame_;
      *kept = true;
      return it->second.pixels.data();
    }
    // Kept from its second frame on: a picture growing under a tween is
    // stretched anew each frame, and not worth keeping.
    auto seen = seen_.find(key);
    // A key seen in frame 7 and asked for in frame 8 is kept; asked for twice within frame 7 it
    // goes to the scratch pixels both times. A stretch over either limit also stays with the
    // scratch pixels.
    if (seen != seen_.end() && seen->second + 1 == frame_ && n * 4 <= largestKept_ &&
        bytes_ + n * 4 <= keptBound_) {
      seen_.erase(seen);
      Kept& k = kept_[key];
      k.pixels.resize(n);
      k.frame = frame_;
      // Counts pixel bytes only, and must match what endFrame subtracts when the entry goes.
      bytes_ += n * 4;
      return k.pixels.data();
    }
    seen_[key] = frame_;
  }
  // There is one scratch buffer, so this call overwrites or moves what an earlier one lent; a
  // borrower has to be done with it before the next request.
  scratch_.resize(n);
  scratchFrame_ = frame_;
  return scratch_.data();
}

void Stretches::endFrame() {
  for (auto it = kept_.begin(); it != kept_.end();) {
    // An entry last used in frame 10 survives the end of frame 11 and goes at the end of 12. When
    // the total is over the bound, as after fitTarget lowers it, entries go in key order, recently
    // used or not, until it fits.
    if (it->second.frame + 1 < frame_ || bytes_ > keptBound_) {
      bytes_ -= it->second.pixels.size() * 4;
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(seen_, [&](const auto& e) { return e.second + 1 < frame_; });
  // The scratch pixels of a large stretch are kept while stretches go on
  // (taking fresh memory costs more than stretching), then given back.
  if (frame_ - scratchFrame_ > kScratchIdleFrames) std::vector<std::uint32_t>().swap(scratch_);
  // Advanced last, since the ages above are measured against the frame just finished.
  ++frame_;
}

// True also covers having nothing to draw; false means nothing was drawn. A nonzero serial stands
// for the source's contents: a kept stretch is found by serial and sizes alone, so changed pixels
// need a new serial.
bool stretchPixels(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                   std::uint64_t serial, const SDL_Rect& from, const SDL_Rect& to, SDL_Color mod, bool blend,
                   Stretches& stretches) {
  if (from.w == to.w && from.h == to.h) {
    copyPixels(dst, clip, src, order, from, {to.x, to.y}, mod, blend);
    return true;
  }
  if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return true;
  SDL_Rect cut{};
  const SDL_Rect whole{0, 0, dst.w, dst.h};
  // An empty clip becomes an empty rectangle: the cutting below then ends with nothing to draw,
  // and on the other path copyPixels returns by its own test.
  if (!intersect(clip, whole, &cut)) cut = {0, 0, 0, 0};
  SDL_Rect part = from, onto = to;
  // A picture crossing the target's edge is stretched whole, then cut as it
  // is copied; one within it has both rectangles cut to the clip first
  // (SDL_UpperBlitScaled's arithmetic, in doubles, rounded).
  const bool crossesEdge = to.x < 0 || to.y < 0 || to.x + to.w > dst.w || to.y + to.h > dst.h;
  if (!crossesEdge) {
    // Target pixels per source pixel, used to carry a cut from one side to the other: from 10 to
    // 40 wide the scale is 4, so 8 target columns cut on the left move the source's start by 2.
    const double sw = double(to.w) / from.w, sh = double(to.h) / from.h;
    double sx0 = from.x, sy0 = from.y, sx1 = sx0 + from.w, sy1 = sy0 + from.h;
    double dx0 = to.x, dy0 = to.y, dx1 = dx0 + to.w, dy1 = dy0 + to.h;
    if (sx0 < 0) dx0 -= sx0 * sw, sx0 = 0;
    if (sx1 > src.w) dx1 -= (sx1 - src.w) * sw, sx1 = src.w;
    if (sy0 < 0) dy0 -= sy0 * sh, sy0 = 0;
    if (sy1 > src.h) dy1 -= (sy1 - src.h) * sh, sy1 = src.h;
    // Made relative to the clip, so that the cuts compare with 0 and the clip's size; undone after
    // them.
    dx0 -= cut.x, dx1 -= cut.x, dy0 -= cut.y, dy1 -= cut.y;
    if (dx0 < 0) sx0 -= dx0 / sw, dx0 = 0;
    if (dx1 > cut.w) sx1 -= (dx1 - cut.w) / sw, dx1 = cut.w;
    if (dy0 < 0) sy0 -= dy0 / sh, dy0 = 0;
    if (dy1 > cut.h) sy1 -= (dy1 - cut.h) / sh, dy1 = cut.h;
    dx0 += cut.x, dx1 += cut.x, dy0 += cut.y, dy1 += cut.y;
    // The sizes are rounded from the exact difference, not taken between rounded corners: 1.4 to
    // 4.6 gives start 1 and width 3, where rounded corners would give 4.
    part = {int(SDL_round(sx0)), int(SDL_round(sy0)), int(SDL_round(sx1 - sx0)), int(SDL_round(sy1 - sy0))};
    onto = {int(SDL_round(dx0)), int(SDL_round(dy0)), int(SDL_round(dx1 - dx0)), int(SDL_round(dy1 - dy0))};
    const SDL_Rect all{0, 0, src.w, src.h};
    SDL_IntersectRect(&all, &part, &part);
    SDL_IntersectRect(&cut, &onto, &onto);
    if (onto.w == 0 || onto.h == 0 || part.w <= 0 || part.h <= 0) return true;
  }
  // Refused before a buffer is asked for, so that the cache is left untouched.
  if (part.w > 65535 || part.h > 65535 || onto.w > 65535 || onto.h > 65535) return false;
  bool kept = false;
  std::uint32_t* stretched = stretches.pixels(serial, part, onto.w, onto.h, &kept);
  if (!kept) {
    // Both surfaces take the source's format, so the stretch keeps its channel order and
    // copyPixels can still convert and choose the blend by it. They only wrap the pixels, which
    // outlive the surfaces freed below.
    const Uint32 format = order == Channels::Argb ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888;
    SDL_Surface* from32 = SDL_CreateRGBSurfaceWithFormatFrom(src.data, src.w, src.h, 32, src.pitch * 4, format);
    SDL_Surface* mid = SDL_CreateRGBSurfaceWithFormatFrom(stretched, onto.w, onto.h, 32, onto.w * 4, format);
    const bool ok = from32 && mid && SDL_SoftStretchLinear(from32, &part, mid, nullptr) == 0;
    SDL_FreeSurface(from32);
    SDL_FreeSurface(mid);
    if (!ok) return false;
  }
  const Pixels middle{stretched, onto.w, onto.w, onto.h};
  // Within the target: copied where the cut put it; across its edge: cut now.
  copyPixels(dst, crossesEdge ? clip : onto, middle, order, {0, 0, onto.w, onto.h}, {onto.x, onto.y}, mod, blend);
  return true;
}

// The corners run top left, top right, bottom right, bottom left. False leaves the quad to the
// caller to draw another way; true includes a quad with nothing to show.
bool drawUprightQuad(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                     std::uint64_t serial, const SDL_Vertex q[4], Stretches& stretches) {
  const SDL_FPoint& a = q[0].position;
  const SDL_FPoint& b = q[2].position;
  if (!(a.x == q[3].position.x && b.x == q[1].position.x && a.y == q[1].position.y && b.y == q[3].position.y))
    return false;
  // The copy takes a single modulation colour, so corners of different colours cannot be drawn
  // this way.
  for (int i = 1; i < 4; ++i)
    if (std::memcmp(&q[i].color, &q[0].color, sizeof q[0].color) != 0) return false;
  for (int i = 0; i < 4; ++i)
    if (!(q[i].tex_coord.x >= 0 && q[i].tex_coord.x <= 1 && q[i].tex_coord.y >= 0 && q[i].tex_coord.y <= 1))
      return false;
  const float tw = static_cast<float>(src.w), th = static_cast<float>(src.h);
  SDL_Rect part{static_cast<int>(q[0].tex_coord.x * tw), static_cast<int>(q[0].tex_coord.y * th), 0, 0};
  // The width runs from the truncated start to the exact end, then is truncated: 0.1 to 1 down a
  // texture 24 high starts at 2 and is 22 high.
  part.w = static_cast<int>(q[2].tex_coord.x * tw - static_cast<float>(part.x));
  part.h = static_cast<int>(q[2].tex_coord.y * th - static_cast<float>(part.y));
  const SDL_FRect to{a.x, a.y, b.x - a.x, b.y - a.y};
  if (part.w <= 0 || part.h <= 0 || !(to.w > 0) || !(to.h > 0)) return false;  // mirrored or a fill
  // SDL_RenderCopyF: the part cut to the texture, nothing when the
  // rectangle misses the target, corners rounded towards zero.
  const SDL_Rect all{0, 0, src.w, src.h};
  if (!intersect(part, all, &part)) return true;
  const SDL_FRect whole{0, 0, static_cast<float>(dst.w), static_cast<float>(dst.h)};
  if (!SDL_HasIntersectionF(&to, &whole)) return true;
  // Position and size are truncated separately, so the right edge may fall short of the truncated
  // corner: 4.5 to 50.2 gives x 4 and width 45, ending at 49.
  const SDL_Rect onto{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w), static_cast<int>(to.h)};
  stretchPixels(dst, clip, src, order, serial, part, onto, q[0].color, true, stretches);
  return true;
}


}  // namespace rt::render_detail
