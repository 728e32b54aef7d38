#include "platform/render/pixel_draw.h"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define RT_PIXEL_LANES 1
#endif

namespace rt::render_detail {

namespace {

inline unsigned ch(std::uint32_t p, int shift) { return (p >> shift) & 0xffu; }

inline std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The source pixel's channels, whatever order it holds them in.
struct Rgba {
  unsigned r, g, b, a;
};
inline Rgba unpack(std::uint32_t p, Channels order) {
  if (order == Channels::Argb) return {ch(p, 16), ch(p, 8), ch(p, 0), ch(p, 24)};
  return {ch(p, 0), ch(p, 8), ch(p, 16), ch(p, 24)};
}
inline std::uint32_t toArgb(std::uint32_t p, Channels order) {
  if (order == Channels::Argb) return p;
  return (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
}

// x / 255 for x up to 255 * 255, as SDL divides (the compiler's division
// by a constant would do too; this form is the one the lanes below use).
inline unsigned div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// SDL's colour and alpha modulation of a source: a channel is multiplied
// only when its factor is not 255, which leaves it unchanged anyway.
struct Modulation {
  bool any;
  unsigned r, g, b, a;
};
Modulation modulation(SDL_Color c) {
  return {c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255, c.r, c.g, c.b, c.a};
}

// SDL's generic blend (its automatically generated blitters and its
// triangle filler share it): the source is modulated, multiplied by its
// alpha, and laid over the target: d = s + (255 - a) * d / 255, alpha too.
inline std::uint32_t modulatedBlend(Rgba s, std::uint32_t d, const Modulation& m) {
  s.r = div255(s.r * m.r);
  s.g = div255(s.g * m.g);
  s.b = div255(s.b * m.b);
  s.a = div255(s.a * m.a);
  s.r = div255(s.r * s.a);
  s.g = div255(s.g * s.a);
  s.b = div255(s.b * s.a);
  const unsigned k = 255 - s.a;
  return argb(s.a + div255(k * ch(d, 24)), s.r + div255(k * ch(d, 16)), s.g + div255(k * ch(d, 8)),
              s.b + div255(k * ch(d, 0)));
}

// SDL's modulated copy without blending.
inline std::uint32_t modulatedCopy(Rgba s, const Modulation& m) {
  return argb(div255(s.a * m.a), div255(s.r * m.r), div255(s.g * m.g), div255(s.b * m.b));
}

// SDL's per-pixel alpha blit between different channel orders: nothing
// where the source is clear, the source where it is opaque, otherwise
// d + (s - d) * a / 256 rounded down, and a + (255 - a) * da / 256.
inline std::uint32_t blendAcross(std::uint32_t sp, std::uint32_t d, Channels order) {
  const unsigned a = sp >> 24;
  if (a == 0) return d;
  if (a == 255) return toArgb(sp, order);
  const Rgba s = unpack(sp, order);
  const int ai = static_cast<int>(a);
  auto mix = [ai](int sc, int dc) { return static_cast<unsigned>((((sc - dc) * ai) >> 8) + dc); };
  return argb(a + (((255 - a) * ch(d, 24)) >> 8), mix(s.r, ch(d, 16)), mix(s.g, ch(d, 8)), mix(s.b, ch(d, 0)));
}

// SDL's per-pixel alpha blit between pixels of the same order (its MMX
// one): s * a / 256 + d * (255 - a) / 256, each rounded down, alpha with
// 255 for s.
inline std::uint32_t blendAlike(std::uint32_t sp, std::uint32_t d) {
  const unsigned a = sp >> 24;
  if (a == 0) return d;
  if (a == 255) return sp;
  const unsigned k = 255 - a;
  return argb(((255 * a) >> 8) + ((ch(d, 24) * k) >> 8), ((ch(sp, 16) * a) >> 8) + ((ch(d, 16) * k) >> 8),
              ((ch(sp, 8) * a) >> 8) + ((ch(d, 8) * k) >> 8), ((ch(sp, 0) * a) >> 8) + ((ch(d, 0) * k) >> 8));
}

#if RT_PIXEL_LANES
// The same formulas two pixels at a time in 16-bit lanes (B, G, R, A as the
// target holds them), four pixels per call. Every product stays within
// 255 * 255 and every division by 255 is the exact form of div255.
inline __m128i lanes255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
inline __m128i alphaEverywhere(__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xff), 0xff); }
inline __m128i lanesFrom(__m128i px, bool high, Channels order) {
  __m128i x = high ? _mm_unpackhi_epi8(px, _mm_setzero_si128()) : _mm_unpacklo_epi8(px, _mm_setzero_si128());
  if (order == Channels::Abgr) x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xc6), 0xc6);  // R <-> B
  return x;
}
const __m128i kRgbLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
const __m128i kAlpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);

inline __m128i modulatedBlend2(__m128i s, __m128i d, __m128i mod) {
  s = lanes255(_mm_mullo_epi16(s, mod));
  const __m128i a = alphaEverywhere(s);
  s = lanes255(_mm_mullo_epi16(s, _mm_or_si128(_mm_and_si128(a, kRgbLanes), kAlpha255)));
  return _mm_add_epi16(s, lanes255(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))));
}
inline __m128i modulatedBlend4(__m128i src, __m128i dst, __m128i mod, Channels order) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = modulatedBlend2(lanesFrom(src, false, order), _mm_unpacklo_epi8(dst, zero), mod);
  const __m128i hi = modulatedBlend2(lanesFrom(src, true, order), _mm_unpackhi_epi8(dst, zero), mod);
  return _mm_packus_epi16(lo, hi);
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

inline __m128i blendAcross2(__m128i s, __m128i d) {
  const __m128i a = alphaEverywhere(s);
  // (s - d) * a / 256 rounded down, from the two products' high and low bytes.
  const __m128i sa = _mm_mullo_epi16(s, a), da = _mm_mullo_epi16(d, a);
  const __m128i low = _mm_set1_epi16(0xff);
  const __m128i borrow = _mm_cmpgt_epi16(_mm_and_si128(da, low), _mm_and_si128(sa, low));
  __m128i mix = _mm_add_epi16(_mm_sub_epi16(_mm_srli_epi16(sa, 8), _mm_srli_epi16(da, 8)), borrow);
  mix = _mm_add_epi16(mix, d);
  const __m128i alpha = _mm_add_epi16(a, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a), d), 8));
  __m128i out = select(kRgbLanes, mix, alpha);
  out = select(_mm_cmpeq_epi16(a, _mm_set1_epi16(255)), _mm_or_si128(s, kAlpha255), out);
  out = select(_mm_cmpeq_epi16(a, _mm_setzero_si128()), d, out);
  return out;
}
inline __m128i blendAlike2(__m128i s, __m128i d) {
  const __m128i a = alphaEverywhere(s);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i s255 = select(kRgbLanes, s, full);
  __m128i out = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s255, a), 8),
                              _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), 8));
  out = select(_mm_cmpeq_epi16(a, full), s, out);
  out = select(_mm_cmpeq_epi16(a, _mm_setzero_si128()), d, out);
  return out;
}
template <bool across>
inline __m128i blend4(__m128i src, __m128i dst, Channels order) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ls = lanesFrom(src, false, order), hs = lanesFrom(src, true, order);
  const __m128i ld = _mm_unpacklo_epi8(dst, zero), hd = _mm_unpackhi_epi8(dst, zero);
  if (across) return _mm_packus_epi16(blendAcross2(ls, ld), blendAcross2(hs, hd));
  return _mm_packus_epi16(blendAlike2(ls, ld), blendAlike2(hs, hd));
}
// Four source pixels as the target holds its channels.
inline __m128i toArgb4(__m128i p, Channels order) {
  if (order == Channels::Argb) return p;
  const __m128i ag = _mm_and_si128(p, _mm_set1_epi32(static_cast<int>(0xff00ff00u)));
  const __m128i r = _mm_and_si128(_mm_slli_epi32(p, 16), _mm_set1_epi32(0x00ff0000));
  const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 16), _mm_set1_epi32(0x000000ff));
  return _mm_or_si128(ag, _mm_or_si128(r, b));
}
// 0: some pixel in between, 1: all four clear, 2: all four opaque.
inline int coverage4(__m128i p) {
  const __m128i alpha = _mm_srli_epi32(p, 24);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff) return 1;
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xffff) return 2;
  return 0;
}
inline __m128i modulatedCopy4(__m128i src, __m128i mod, Channels order) {
  const __m128i lo = lanes255(_mm_mullo_epi16(lanesFrom(src, false, order), mod));
  const __m128i hi = lanes255(_mm_mullo_epi16(lanesFrom(src, true, order), mod));
  return _mm_packus_epi16(lo, hi);
}
inline __m128i modulationLanes(const Modulation& m) {
  return _mm_set_epi16(short(m.a), short(m.r), short(m.g), short(m.b), short(m.a), short(m.r), short(m.g),
                       short(m.b));
}
#endif

// Integer division rounding down (C's rounds towards zero).
inline std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// A step s of a numerator over a divisor d > 0, as a whole quotient and a
// remainder in [0, d).
struct Step {
  std::int64_t q = 0, r = 0;
};
Step stepOf(std::int64_t s, std::int64_t d) {
  const std::int64_t q = floorDiv(s, d);
  return {q, s - q * d};
}

// A quotient n / d (d > 0) kept as it goes as n moves by fixed steps (along
// a row, down the rows), without dividing at each: q = floor(n / d) with
// its remainder. (C's division rounds towards zero instead: the two differ
// only below zero, where texel coordinates are cut to 0 either way.)
struct SteppedQuotient {
  std::int64_t q = 0, r = 0, d = 1;
  void start(std::int64_t n, std::int64_t divisor) {
    d = divisor;
    q = floorDiv(n, d);
    r = n - q * d;
  }
  void add(const Step& s) {
    q += s.q;
    r += s.r;
    if (r >= d) {
      r -= d;
      ++q;
    }
  }
  void sub(const Step& s) {
    q -= s.q;
    r -= s.r;
    if (r < 0) {
      r += d;
      --q;
    }
  }
};

struct Point {
  int x, y;
};

std::int64_t cross(Point a, Point b, std::int64_t cx, std::int64_t cy) {
  return std::int64_t(b.x - a.x) * (cy - a.y) - std::int64_t(b.y - a.y) * (cx - a.x);
}

bool topLeft(Point a, Point b, bool clockwise) {
  if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
  return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

bool intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect* out) {
  return SDL_IntersectRect(&a, &b, out) == SDL_TRUE;
}

// One textured triangle as SDL's software renderer fills it: corners
// snapped to whole pixels (rounded towards zero) and kept in half pixels,
// texture corners at u * width, v * height (pulled one texel in on the far
// edges), the pixels whose centres lie inside by the top-left rule, each
// taking the texel its barycentric weights point at, rounded towards zero.
// Rows are walked only where they are inside, and the texel quotients are
// stepped rather than divided per pixel.
template <Channels order>
void triangle(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, const SDL_Vertex* v[3],
              const Modulation& mod) {
  Point d[3], s[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = {static_cast<int>(v[i]->position.x) * 2, static_cast<int>(v[i]->position.y) * 2};
    s[i] = {static_cast<int>(v[i]->tex_coord.x * src.w), static_cast<int>(v[i]->tex_coord.y * src.h)};
  }
  std::int64_t area = cross(d[0], d[1], d[2].x, d[2].y);
  if (area == 0) return;
  {
    const int minX = std::min({s[0].x, s[1].x, s[2].x}), maxX = std::max({s[0].x, s[1].x, s[2].x});
    const int minY = std::min({s[0].y, s[1].y, s[2].y}), maxY = std::max({s[0].y, s[1].y, s[2].y});
    for (Point& p : s) {
      if (maxX > minX && p.x == maxX) --p.x;
      if (maxY > minY && p.y == maxY) --p.y;
    }
  }
  SDL_Rect box;
  {
    const int minX = std::min({d[0].x, d[1].x, d[2].x}), maxX = std::max({d[0].x, d[1].x, d[2].x});
    const int minY = std::min({d[0].y, d[1].y, d[2].y}), maxY = std::max({d[0].y, d[1].y, d[2].y});
    box = {minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
  }
  const SDL_Rect whole{0, 0, dst.w, dst.h};
  SDL_Rect cut{};
  if (!intersect(box, whole, &cut) || !intersect(cut, clip, &cut)) return;
  const bool clockwise = area > 0;
  if (area < 0) area = -area;
  // Edge function steps per pixel across (x) and down (y), in half pixels.
  std::int64_t ex[3] = {2 * std::int64_t(d[1].y - d[2].y), 2 * std::int64_t(d[2].y - d[0].y),
                        2 * std::int64_t(d[0].y - d[1].y)};
  std::int64_t ey[3] = {2 * std::int64_t(d[2].x - d[1].x), 2 * std::int64_t(d[0].x - d[2].x),
                        2 * std::int64_t(d[1].x - d[0].x)};
  const std::int64_t px = 2 * std::int64_t(cut.x) + 1, py = 2 * std::int64_t(cut.y) + 1;
  std::int64_t w[3] = {cross(d[1], d[2], px, py), cross(d[2], d[0], px, py), cross(d[0], d[1], px, py)};
  if (!clockwise)
    for (int i = 0; i < 3; ++i) ex[i] = -ex[i], ey[i] = -ey[i], w[i] = -w[i];
  const std::int64_t bias[3] = {topLeft(d[1], d[2], clockwise) ? 0 : -1, topLeft(d[2], d[0], clockwise) ? 0 : -1,
                                topLeft(d[0], d[1], clockwise) ? 0 : -1};
  const std::int64_t s2s0x = s[0].x - s[2].x, s2s1x = s[1].x - s[2].x;
  const std::int64_t s2s0y = s[0].y - s[2].y, s2s1y = s[1].y - s[2].y;
  const std::int64_t baseX = std::int64_t(s[2].x) * area, baseY = std::int64_t(s[2].y) * area;
  // SDL gives up on a triangle whose texture offsets overflow an int.
  if (baseX < INT32_MIN || baseX > INT32_MAX || baseY < INT32_MIN || baseY > INT32_MAX) return;
  // The texel quotients step by these along a row and down the rows.
  const Step acrossX = stepOf(ex[0] * s2s0x + ex[1] * s2s1x, area);
  const Step acrossY = stepOf(ex[0] * s2s0y + ex[1] * s2s1y, area);
  const Step downX = stepOf(ey[0] * s2s0x + ey[1] * s2s1x, area);
  const Step downY = stepOf(ey[0] * s2s0y + ey[1] * s2s1y, area);
  // Each edge bounds the rows: w + x * ex + bias >= 0 holds from
  // x = -floor(c / ex) on where ex > 0, up to x = floor(c / -ex) where ex < 0
  // (c = w + bias, growing by ey a row), everywhere or nowhere where ex = 0.
  SteppedQuotient bound[3];
  Step boundDown[3];
  std::int64_t flat[3];
  for (int i = 0; i < 3; ++i) {
    flat[i] = w[i] + bias[i];
    if (ex[i] == 0) continue;
    const std::int64_t d = ex[i] > 0 ? ex[i] : -ex[i];
    bound[i].start(w[i] + bias[i], d);
    boundDown[i] = stepOf(ey[i], d);
  }
  // The texel quotients at `startX` of the current row, moved along to each
  // row's first pixel (or worked out anew when it jumps far).
  SteppedQuotient startU, startV;
  std::int64_t startX = 0;
  bool started = false;
#if RT_PIXEL_LANES
  const __m128i modLanes = modulationLanes(mod);
#endif
  for (int y = 0; y < cut.h; ++y) {
    std::int64_t lo = 0, hi = cut.w - 1;
    for (int i = 0; i < 3; ++i) {
      if (ex[i] > 0) lo = std::max(lo, -bound[i].q);
      else if (ex[i] < 0) hi = std::min(hi, bound[i].q);
      else if (flat[i] < 0) hi = -1;
    }
    if (lo <= hi) {
      if (!started || lo - startX > 16 || startX - lo > 16) {
        const std::int64_t w0 = w[0] + lo * ex[0], w1 = w[1] + lo * ex[1];
        startU.start(w0 * s2s0x + w1 * s2s1x + baseX, area);
        startV.start(w0 * s2s0y + w1 * s2s1y + baseY, area);
        startX = lo;
        started = true;
      }
      for (; startX < lo; ++startX) startU.add(acrossX), startV.add(acrossY);
      for (; startX > lo; --startX) startU.sub(acrossX), startV.sub(acrossY);
      SteppedQuotient sx = startU, sy = startV;
      std::uint32_t* out = dst.row(cut.y + y) + cut.x;
      auto texel = [&] {
        const auto tx = std::clamp<std::int64_t>(sx.q, 0, src.w - 1), ty = std::clamp<std::int64_t>(sy.q, 0, src.h - 1);
        sx.add(acrossX);
        sy.add(acrossY);
        return src.row(ty)[tx];
      };
      std::int64_t x = lo;
#if RT_PIXEL_LANES
      for (; x + 3 <= hi; x += 4) {
        const int t0 = static_cast<int>(texel()), t1 = static_cast<int>(texel());
        const int t2 = static_cast<int>(texel()), t3 = static_cast<int>(texel());
        const __m128i sp = _mm_setr_epi32(t0, t1, t2, t3);
        if (coverage4(sp) == 1) continue;  // clear texels leave the target as it is
        __m128i* at = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(at, modulatedBlend4(sp, _mm_loadu_si128(at), modLanes, order));
      }
#endif
      for (; x <= hi; ++x) out[x] = modulatedBlend(unpack(texel(), order), out[x], mod);
    }
    for (int i = 0; i < 3; ++i) {
      w[i] += ey[i];
      flat[i] += ey[i];
      if (ex[i] != 0) bound[i].add(boundDown[i]);
    }
    if (started) startU.add(downX), startV.add(downY);
  }
}

}  // namespace

void blendFill(const Pixels& dst, const SDL_Rect& rect, SDL_Color c) {
  // SDL premultiplies the colour, then d = k * d / 255 + colour per channel.
  const unsigned a = c.a, k = 255 - a;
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
  if (sx < 0) w += sx, dx -= sx, sx = 0;
  w = std::min(w, src.w - sx);
  if (sy < 0) h += sy, dy -= sy, sy = 0;
  h = std::min(h, src.h - sy);
  SDL_Rect c{};
  const SDL_Rect whole{0, 0, dst.w, dst.h};
  if (!intersect(clip, whole, &c)) return;
  if (int cut = c.x - dx; cut > 0) w -= cut, dx += cut, sx += cut;
  if (int cut = dx + w - c.x - c.w; cut > 0) w -= cut;
  if (int cut = c.y - dy; cut > 0) h -= cut, dy += cut, sy += cut;
  if (int cut = dy + h - c.y - c.h; cut > 0) h -= cut;
  if (w <= 0 || h <= 0) return;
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

bool Stretches::Key::operator<(const Key& o) const {
  return std::tie(serial, x, y, w, h, toW, toH) < std::tie(o.serial, o.x, o.y, o.w, o.h, o.toW, o.toH);
}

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
    if (seen != seen_.end() && seen->second + 1 == frame_ && n * 4 <= kLargestKeptStretch &&
        bytes_ + n * 4 <= kKeptStretchBytes) {
      seen_.erase(seen);
      Kept& k = kept_[key];
      k.pixels.resize(n);
      k.frame = frame_;
      bytes_ += n * 4;
      return k.pixels.data();
    }
    seen_[key] = frame_;
  }
  scratch_.resize(n);
  scratchFrame_ = frame_;
  return scratch_.data();
}

void Stretches::endFrame() {
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (it->second.frame + 1 < frame_) {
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
  ++frame_;
}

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
  if (!intersect(clip, whole, &cut)) cut = {0, 0, 0, 0};
  SDL_Rect part = from, onto = to;
  // A picture crossing the target's edge is stretched whole, then cut as it
  // is copied; one within it has both rectangles cut to the clip first
  // (SDL_UpperBlitScaled's arithmetic, in doubles, rounded).
  const bool crossesEdge = to.x < 0 || to.y < 0 || to.x + to.w > dst.w || to.y + to.h > dst.h;
  if (!crossesEdge) {
    const double sw = double(to.w) / from.w, sh = double(to.h) / from.h;
    double sx0 = from.x, sy0 = from.y, sx1 = sx0 + from.w, sy1 = sy0 + from.h;
    double dx0 = to.x, dy0 = to.y, dx1 = dx0 + to.w, dy1 = dy0 + to.h;
    if (sx0 < 0) dx0 -= sx0 * sw, sx0 = 0;
    if (sx1 > src.w) dx1 -= (sx1 - src.w) * sw, sx1 = src.w;
    if (sy0 < 0) dy0 -= sy0 * sh, sy0 = 0;
    if (sy1 > src.h) dy1 -= (sy1 - src.h) * sh, sy1 = src.h;
    dx0 -= cut.x, dx1 -= cut.x, dy0 -= cut.y, dy1 -= cut.y;
    if (dx0 < 0) sx0 -= dx0 / sw, dx0 = 0;
    if (dx1 > cut.w) sx1 -= (dx1 - cut.w) / sw, dx1 = cut.w;
    if (dy0 < 0) sy0 -= dy0 / sh, dy0 = 0;
    if (dy1 > cut.h) sy1 -= (dy1 - cut.h) / sh, dy1 = cut.h;
    dx0 += cut.x, dx1 += cut.x, dy0 += cut.y, dy1 += cut.y;
    part = {int(SDL_round(sx0)), int(SDL_round(sy0)), int(SDL_round(sx1 - sx0)), int(SDL_round(sy1 - sy0))};
    onto = {int(SDL_round(dx0)), int(SDL_round(dy0)), int(SDL_round(dx1 - dx0)), int(SDL_round(dy1 - dy0))};
    const SDL_Rect all{0, 0, src.w, src.h};
    SDL_IntersectRect(&all, &part, &part);
    SDL_IntersectRect(&cut, &onto, &onto);
    if (onto.w == 0 || onto.h == 0 || part.w <= 0 || part.h <= 0) return true;
  }
  if (part.w > 65535 || part.h > 65535 || onto.w > 65535 || onto.h > 65535) return false;
  bool kept = false;
  std::uint32_t* stretched = stretches.pixels(serial, part, onto.w, onto.h, &kept);
  if (!kept) {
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

bool drawUprightQuad(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                     std::uint64_t serial, const SDL_Vertex q[4], Stretches& stretches) {
  const SDL_FPoint& a = q[0].position;
  const SDL_FPoint& b = q[2].position;
  if (!(a.x == q[3].position.x && b.x == q[1].position.x && a.y == q[1].position.y && b.y == q[3].position.y))
    return false;
  for (int i = 1; i < 4; ++i)
    if (std::memcmp(&q[i].color, &q[0].color, sizeof q[0].color) != 0) return false;
  for (int i = 0; i < 4; ++i)
    if (!(q[i].tex_coord.x >= 0 && q[i].tex_coord.x <= 1 && q[i].tex_coord.y >= 0 && q[i].tex_coord.y <= 1))
      return false;
  const float tw = static_cast<float>(src.w), th = static_cast<float>(src.h);
  SDL_Rect part{static_cast<int>(q[0].tex_coord.x * tw), static_cast<int>(q[0].tex_coord.y * th), 0, 0};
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
  const SDL_Rect onto{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w), static_cast<int>(to.h)};
  stretchPixels(dst, clip, src, order, serial, part, onto, q[0].color, true, stretches);
  return true;
}

bool mayBeDrawnAsRectangle(const SDL_Vertex* v, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (v[i].position.x == v[j].position.x || v[i].position.y == v[j].position.y) return true;
  return false;
}

bool drawTriangles(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                   const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount) {
  auto same = [](const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  for (int i = 0; i + 2 < indexCount; i += 3) {
    for (int k = 0; k < 3; ++k)
      if (indices[i + k] < 0 || indices[i + k] >= vertexCount) return false;
    if (!same(vertices[indices[i]].color, vertices[indices[i + 1]].color) ||
        !same(vertices[indices[i]].color, vertices[indices[i + 2]].color))
      return false;
  }
  for (int i = 0; i + 2 < indexCount; i += 3) {
    const SDL_Vertex* t[3] = {&vertices[indices[i]], &vertices[indices[i + 1]], &vertices[indices[i + 2]]};
    const Modulation m = modulation(t[0]->color);
    if (order == Channels::Argb) triangle<Channels::Argb>(dst, clip, src, t, m);
    else triangle<Channels::Abgr>(dst, clip, src, t, m);
  }
  return true;
}

namespace {
bool software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}
bool readableFormat(Uint32 format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888;
}
}  // namespace

namespace {
std::atomic<std::uint64_t> lastSerial{0};
}  // namespace

std::uint64_t pictureSerial(SDL_Texture* texture) {
  return texture ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(texture))) : 0;
}

void giveSerial(SDL_Texture* texture) {
  if (texture) SDL_SetTextureUserData(texture, reinterpret_cast<void*>(static_cast<std::uintptr_t>(++lastSerial)));
}

SDL_Texture* textureFrom(SDL_Renderer* renderer, SDL_Surface* surface) {
  if (!surface || !software(renderer) || !readableFormat(surface->format->format))
    return SDL_CreateTextureFromSurface(renderer, surface);
  SDL_Texture* t = SDL_CreateTexture(renderer, surface->format->format, SDL_TEXTUREACCESS_STREAMING, surface->w,
                                     surface->h);
  if (!t) return SDL_CreateTextureFromSurface(renderer, surface);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int updated = SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (updated != 0) {
    SDL_DestroyTexture(t);
    return SDL_CreateTextureFromSurface(renderer, surface);
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);  // both formats have alpha
  giveSerial(t);
  return t;
}

bool readPixels(SDL_Texture* texture, Pixels* out, Channels* order) {
  Uint32 format = 0;
  int access = 0, w = 0, h = 0;
  if (!texture || SDL_QueryTexture(texture, &format, &access, &w, &h) != 0) return false;
  if (access != SDL_TEXTUREACCESS_STREAMING || !readableFormat(format)) return false;
  void* pixels = nullptr;
  int pitch = 0;
  // The software renderer hands out the texture's own pixels, which stay
  // where they are while the texture lives.
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
  SDL_UnlockTexture(texture);
  *out = {static_cast<std::uint32_t*>(pixels), pitch / 4, w, h};
  *order = format == SDL_PIXELFORMAT_ARGB8888 ? Channels::Argb : Channels::Abgr;
  return true;
}

}  // namespace rt::render_detail
