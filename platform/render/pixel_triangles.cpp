// Textured triangles drawn as SDL's software renderer draws them (its
// triangle filler, pixel for pixel), and the test of whether SDL would
// draw a shape as a rectangle copy instead.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/render/pixel_arith.h"
#include "platform/render/pixel_draw.h"

namespace rt::render_detail {

namespace {

using namespace pixel;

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

// Where the walk over a triangle's rows starts: the part of the target it
// may cover, its edge functions and their steps, the texel quotients'
// steps, and the bounds each edge puts on a row.
struct TriangleWalk {
  SDL_Rect cut{};
  std::int64_t area = 0;
  std::int64_t ex[3]{}, ey[3]{}, w[3]{}, flat[3]{};
  std::int64_t s2s0x = 0, s2s1x = 0, s2s0y = 0, s2s1y = 0, baseX = 0, baseY = 0;
  Step acrossX, acrossY, downX, downY;
  SteppedQuotient bound[3];
  Step boundDown[3];
};

// Sets up the walk over one textured triangle as SDL's software renderer
// fills it: corners snapped to whole pixels (rounded towards zero) and kept
// in half pixels, texture corners at u * width, v * height (pulled one
// texel in on the far edges), edges by the top-left rule. False when it
// covers no pixel (or SDL would give it up).
bool setUpTriangle(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, const SDL_Vertex* v[3],
                   TriangleWalk* t) {
  Point d[3], s[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = {static_cast<int>(v[i]->position.x) * 2, static_cast<int>(v[i]->position.y) * 2};
    s[i] = {static_cast<int>(v[i]->tex_coord.x * src.w), static_cast<int>(v[i]->tex_coord.y * src.h)};
  }
  std::int64_t area = cross(d[0], d[1], d[2].x, d[2].y);
  if (area == 0) return false;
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
  SDL_Rect& cut = t->cut;
  cut = {};
  if (!intersect(box, whole, &cut) || !intersect(cut, clip, &cut)) return false;
  const bool clockwise = area > 0;
  if (area < 0) area = -area;
  t->area = area;
  // Edge function steps per pixel across (x) and down (y), in half pixels.
  std::int64_t* ex = t->ex;
  std::int64_t* ey = t->ey;
  std::int64_t* w = t->w;
  const std::int64_t exs[3] = {2 * std::int64_t(d[1].y - d[2].y), 2 * std::int64_t(d[2].y - d[0].y),
                        2 * std::int64_t(d[0].y - d[1].y)};
  const std::int64_t eys[3] = {2 * std::int64_t(d[2].x - d[1].x), 2 * std::int64_t(d[0].x - d[2].x),
                        2 * std::int64_t(d[1].x - d[0].x)};
  const std::int64_t px = 2 * std::int64_t(cut.x) + 1, py = 2 * std::int64_t(cut.y) + 1;
  const std::int64_t ws[3] = {cross(d[1], d[2], px, py), cross(d[2], d[0], px, py), cross(d[0], d[1], px, py)};
  for (int i = 0; i < 3; ++i) ex[i] = exs[i], ey[i] = eys[i], w[i] = ws[i];
  if (!clockwise)
    for (int i = 0; i < 3; ++i) ex[i] = -ex[i], ey[i] = -ey[i], w[i] = -w[i];
  const std::int64_t bias[3] = {topLeft(d[1], d[2], clockwise) ? 0 : -1, topLeft(d[2], d[0], clockwise) ? 0 : -1,
                                topLeft(d[0], d[1], clockwise) ? 0 : -1};
  const std::int64_t s2s0x = t->s2s0x = s[0].x - s[2].x, s2s1x = t->s2s1x = s[1].x - s[2].x;
  const std::int64_t s2s0y = t->s2s0y = s[0].y - s[2].y, s2s1y = t->s2s1y = s[1].y - s[2].y;
  const std::int64_t baseX = t->baseX = std::int64_t(s[2].x) * area, baseY = t->baseY = std::int64_t(s[2].y) * area;
  // SDL gives up on a triangle whose texture offsets overflow an int.
  if (baseX < INT32_MIN || baseX > INT32_MAX || baseY < INT32_MIN || baseY > INT32_MAX) return false;
  // The texel quotients step by these along a row and down the rows.
  t->acrossX = stepOf(ex[0] * s2s0x + ex[1] * s2s1x, area);
  t->acrossY = stepOf(ex[0] * s2s0y + ex[1] * s2s1y, area);
  t->downX = stepOf(ey[0] * s2s0x + ey[1] * s2s1x, area);
  t->downY = stepOf(ey[0] * s2s0y + ey[1] * s2s1y, area);
  // Each edge bounds the rows: w + x * ex + bias >= 0 holds from
  // x = -floor(c / ex) on where ex > 0, up to x = floor(c / -ex) where ex < 0
  // (c = w + bias, growing by ey a row), everywhere or nowhere where ex = 0.
  std::int64_t* flat = t->flat;
  for (int i = 0; i < 3; ++i) {
    flat[i] = w[i] + bias[i];
    if (ex[i] == 0) continue;
    const std::int64_t d = ex[i] > 0 ? ex[i] : -ex[i];
    t->bound[i].start(w[i] + bias[i], d);
    t->boundDown[i] = stepOf(ey[i], d);
  }
  return true;
}

// Walks the triangle's rows, only where they are inside, each pixel taking
// the texel its barycentric weights point at, rounded towards zero; the
// texel quotients are stepped rather than divided per pixel.
template <Channels order>
void walkTriangle(TriangleWalk t, const Pixels& dst, const Pixels& src, const Modulation& mod) {
  const SDL_Rect cut = t.cut;
  const std::int64_t area = t.area;
  const std::int64_t* ex = t.ex;
  const std::int64_t* ey = t.ey;
  std::int64_t* w = t.w;
  std::int64_t* flat = t.flat;
  SteppedQuotient* bound = t.bound;
  const Step* boundDown = t.boundDown;
  const std::int64_t s2s0x = t.s2s0x, s2s1x = t.s2s1x, s2s0y = t.s2s0y, s2s1y = t.s2s1y;
  const std::int64_t baseX = t.baseX, baseY = t.baseY;
  const Step acrossX = t.acrossX, acrossY = t.acrossY, downX = t.downX, downY = t.downY;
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

// One textured triangle as SDL's software renderer fills it.
template <Channels order>
void triangle(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, const SDL_Vertex* v[3],
              const Modulation& mod) {
  TriangleWalk t;
  if (setUpTriangle(dst, clip, src, v, &t)) walkTriangle<order>(t, dst, src, mod);
}

}  // namespace

namespace {

bool sameColour(const SDL_Color& a, const SDL_Color& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Of the three corners i, j, k, the one SDL takes for the top left (or,
// with `bottomRight`, the bottom right): its comparisons, in its order.
int sdlCorner(const SDL_Vertex* v, int i, int j, int k, bool bottomRight) {
  auto before = [&](int a, int b) {
    const SDL_FPoint& p = v[a].position;
    const SDL_FPoint& q = v[b].position;
    return bottomRight ? p.x >= q.x && p.y >= q.y : p.x <= q.x && p.y <= q.y;
  };
  if (before(i, j)) return before(i, k) ? i : k;
  return before(j, k) ? j : k;
}

// Whether SDL takes the triangle `prev` and the one after it, `cur`, for a
// rectangle: two corners shared, the corners standing upright from the top
// left one to the bottom right one, one colour.
bool sdlRectangle(const SDL_Vertex* v, const int prev[3], const int cur[3]) {
  int shared = 0;
  for (int j = 0; j < 3; ++j) shared += prev[j] == cur[0] || prev[j] == cur[1] || prev[j] == cur[2];
  if (shared != 2) return false;
  const int a = sdlCorner(v, cur[0], cur[1], cur[2], false), b = sdlCorner(v, cur[0], cur[1], cur[2], true);
  auto third = [&](const int t[3]) { return t[0] != a && t[0] != b ? t[0] : t[1] != a && t[1] != b ? t[1] : t[2]; };
  const int c = third(cur), c2 = third(prev);
  const SDL_FPoint& pa = v[a].position;
  const SDL_FPoint& pb = v[b].position;
  auto rightAngled = [&](int k) {
    const SDL_FPoint& pc = v[k].position;
    return (pa.x == pc.x && pb.y == pc.y) || (pa.y == pc.y && pb.x == pc.x);
  };
  if (!rightAngled(c) || !rightAngled(c2)) return false;
  return sameColour(v[a].color, v[b].color) && sameColour(v[a].color, v[c].color) &&
         sameColour(v[a].color, v[c2].color);
}

}  // namespace

bool takenForRectangle(const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount) {
  // SDL pairs each triangle with the one before it, unless that one was
  // taken into a rectangle already.
  const int* prev = nullptr;
  for (int i = 0; i + 2 < indexCount; i += 3) {
    const int* cur = indices + i;
    for (int k = 0; k < 3; ++k)
      if (cur[k] < 0 || cur[k] >= vertexCount) return true;  // not ours to judge: SDL draws it
    if (!prev) {
      prev = cur;
      continue;
    }
    if (sdlRectangle(vertices, prev, cur)) return true;
    prev = cur;
  }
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

}  // namespace rt::render_detail
