// The pixel arithmetic our drawing routines share (pixel_draw.cpp,
// pixel_triangles.cpp): channels in either order, SDL's colour and alpha
// modulation, its blends, and the same formulas four pixels at a time
// where SSE2 is there. Each formula is the one SDL's software renderer
// uses, so that our routines give its pixels exactly.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/render/pixel_draw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define RT_PIXEL_LANES 1
#endif

namespace rt::render_detail::pixel {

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
inline Modulation modulation(SDL_Color c) {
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

inline bool intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect* out) {
  return SDL_IntersectRect(&a, &b, out) == SDL_TRUE;
}

}  // namespace rt::render_detail::pixel
