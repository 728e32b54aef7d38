/*
 * Turns an object's size, matrix and fill amount into the points, pixel boxes and areas that
 * drawing needs. boxOnScreen and drawnArea take the world-to-screen mapping and multiply in the
 * object's matrix themselves, while drawnWidth, isStraight and snappedBox expect the combined
 * matrix. No state is kept between calls; fillShape overwrites the caller's vector, so one buffer
 * can serve many shapes.
 */
#include "platform/render/draw_geometry.h"

#include <algorithm>

#include "platform/scene/world.h"

namespace rt::render_detail {

// A failed query counts as not linear.
bool scaledLinearly(SDL_Texture* t) {
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  return SDL_GetTextureScaleMode(t, &mode) == 0 && mode != SDL_ScaleModeNearest;
}

// Both half sizes must be above zero, since the picture coordinates divide by them.
void fillShape(std::vector<ShapePoint>& out, float hw, float hh, float fill, FillMethod method) {
  out.clear();
  // SDL refuses a whole batch over one coordinate a rounding error outside 0..1.
  auto point = [&](float x, float y) {
    out.push_back({{x, y}, {clamp01((x + hw) / (2 * hw)), clamp01((hh - y) / (2 * hh))}});
  };
  // A full fill of any method ends here as the whole rectangle, so the branches below see only
  // fills under 1.
  if (fill >= 1 || method == FillMethod::Horizontal) {
    const float right = -hw + 2 * hw * std::min(fill, 1.f);
    point(-hw, hh), point(right, hh), point(right, -hh), point(-hw, -hh);
    return;
  }
  if (method == FillMethod::Vertical) {
    const float top = -hh + 2 * hh * fill;
    point(-hw, top), point(hw, top), point(hw, -hh), point(-hw, -hh);
    return;
  }
  // Radial: the centre, then the rectangle's edge from 12 o'clock clockwise,
  // through every corner passed, to the angle of the fill.
  const float end = fill * 2 * 3.14159265358979f;
  // Follows the ray from the centre to whichever side it meets first; 1e30 stands for a side it
  // runs parallel to, avoiding a division by zero.
  auto edgeAt = [&](float angle) {
    const float dx = std::sin(angle), dy = std::cos(angle);
    const float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
    const float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
    const float t = std::min(tx, ty);
    point(dx * t, dy * t);
  };
  point(0, 0);
  edgeAt(0);
  // For a square these are 45, 135, 225 and 315 degrees; a fill of 0.5 ends at 180, so the fan
  // gets the first two corners and then the bottom middle.
  const float corners[4] = {std::atan2(hw, hh), 3.14159265358979f - std::atan2(hw, hh),
                            3.14159265358979f + std::atan2(hw, hh),
                            2 * 3.14159265358979f - std::atan2(hw, hh)};
  for (float c : corners)
    if (c < end) edgeAt(c);
  edgeAt(end);
}

Vec2 pictureRect(const Object& o, const Image& img, float aspect) {
  float w = std::fabs(o.size().x), h = std::fabs(o.size().y);
  // A 200 x 100 object with aspect 1 gives 100 x 100.
  if (img.keepAspect && aspect > 0 && h > 0) {
    if (w / h > aspect) w = h * aspect;
    else h = w / aspect;
  }
  return {w, h};
}

float drawnWidth(const Affine& m, Vec2 rect, float aspect) {
  return std::max(length(m.applyVector({rect.x, 0})), length(m.applyVector({0, rect.y})) * aspect);
}

bool isStraight(const Affine& m) {
  return m.a > 0 && m.d < 0 && std::fabs(m.b) <= 1e-5f * m.a && std::fabs(m.c) <= 1e-5f * m.a;
}

bool bleeds(const Object& o) {
  if (const Bleed* b = o.find<Bleed>(); b && b->enabled()) return true;
  for (const Object* a = o.parent(); a; a = a->parent())
    if (const Bleed* b = a->find<Bleed>(); b && b->enabled() && b->children) return true;
  return false;
}

float drawnArea(const Object& o, const Affine& toScreen) {
  bool draws = false;
  for (const auto& c : o.components())
    if (c->enabled() && (dynamic_cast<const Image*>(c.get()) || dynamic_cast<const Text*>(c.get()))) draws = true;
  if (!draws) return 0;
  // The determinant is the matrix's area scale, so turning changes nothing and mirroring only the
  // sign, which fabs drops.
  return std::fabs((toScreen * o.worldMatrix()).det() * o.size().x * o.size().y);
}

SDL_Rect snappedBox(const Affine& m, float w, float h) {
  const Vec2 tl = m.apply({-w / 2, h / 2}), br = m.apply({w / 2, -h / 2});
  // Edges are rounded, not the size, so boxes sharing an edge meet without a gap: 0.4 to 10.6
  // becomes 0 to 11.
  const int x0 = static_cast<int>(std::lround(tl.x)), y0 = static_cast<int>(std::lround(tl.y));
  return {x0, y0, static_cast<int>(std::lround(br.x)) - x0, static_cast<int>(std::lround(br.y)) - y0};
}

Affine worldToDrawable(const Camera& camera) {
  const float s = camera.scale();
  const Vec2 off = camera.offset();
  // The negative scale turns y up into y down.
  return {s, 0, off.x + kReferenceWidth * 0.5f * s, 0, -s, off.y + kReferenceHeight * 0.5f * s};
}

SDL_Rect boxOnScreen(const Object& o, const Affine& toScreen) {
  const Affine m = toScreen * o.worldMatrix();
  const float hw = std::fabs(o.size().x) / 2, hh = std::fabs(o.size().y) / 2;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  // A turned object can have any corner outermost, so all four are measured.
  for (const Vec2 corner : {Vec2{-hw, -hh}, Vec2{hw, -hh}, Vec2{hw, hh}, Vec2{-hw, hh}}) {
    const Vec2 q = m.apply(corner);
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  return SDL_Rect{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                  static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
}

}  // namespace rt::render_detail
