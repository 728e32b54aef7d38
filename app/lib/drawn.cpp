/*
 * Renders the world twice, the second time with the object's image at alpha 0, and counts the
 * pixels that differ inside the object's box on screen. evaluateDrawn first settles the cases that
 * need no frame, then draws, and only then asks boxOnScreen for the area to compare, since that
 * needs the frame's size. A check that cannot be made fills `problem`; one that was made describes
 * its finding in `actual`.
 */
#include "app/lib/drawn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/capture/capture.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace app {

namespace {

struct ScreenBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // window pixels, x1 and y1 excluded
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  // The cast comes before the multiplication, so the product is formed in long rather than int.
  long area() const { return static_cast<long>(x1 - x0) * (y1 - y0); }
};

// The upright box around the object's turned and scaled rectangle, in the
// frame's pixels, cut to the frame.
ScreenBox boxOnScreen(const rt::Object& o, const rt::Camera& cam, int w, int h) {
  const rt::Affine m = o.worldMatrix();
  const rt::Vec2 half{o.size().x * 0.5f, o.size().y * 0.5f};
  // Window pixels to the frame's (a drawable larger than the window).
  const float kx = cam.windowWidth() > 0 ? static_cast<float>(w) / cam.windowWidth() : 1.f;
  const float ky = cam.windowHeight() > 0 ? static_cast<float>(h) / cam.windowHeight() : 1.f;
  // The bounds start inside out so that the first corner replaces them. For a turned object the
  // box is larger than the picture: a square turned by 45 degrees fills only about half of it.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (const rt::Vec2 corner : {rt::Vec2{-half.x, -half.y}, rt::Vec2{half.x, -half.y},
                                rt::Vec2{half.x, half.y}, rt::Vec2{-half.x, half.y}}) {
    const rt::Vec2 s = cam.worldToScreen(m.apply(corner));
    minX = std::min(minX, s.x * kx);
    maxX = std::max(maxX, s.x * kx);
    minY = std::min(minY, s.y * ky);
    maxY = std::max(maxY, s.y * ky);
  }
  ScreenBox b;
  // Rounding outwards keeps partly covered pixels: 10.2 to 19.5 becomes 10 to 20. An object wholly
  // beyond one edge has both ends clamped to the same value, which makes the box empty.
  b.x0 = std::clamp(static_cast<int>(std::floor(minX)), 0, w);
  b.x1 = std::clamp(static_cast<int>(std::ceil(maxX)), 0, w);
  b.y0 = std::clamp(static_cast<int>(std::floor(minY)), 0, h);
  b.y1 = std::clamp(static_cast<int>(std::ceil(maxY)), 0, h);
  return b;
}

bool drawAndRead(rt::Renderer& r, rt::World& world, rt::Picture& out, std::string& error) {
  r.render(world);
  return r.readFrame(out, &error);
}

}  // namespace

Evaluation evaluateDrawn(const Condition& c, rt::World& world, rt::Renderer* renderer) {
  Evaluation e;
  rt::Object* o = findScenarioObject(world, c.subject);
  if (!o) {
    e.problem = "unknown object '" + c.subject + "'";
    return e;
  }
  auto* img = o->find<rt::Image>();
  // The switches first: what they rule out needs no drawing.
  if (!img) {
    e.actual = "it has no image";
    return e;
  }
  if (!o->activeInTree()) {
    e.actual = "it is not visible";
    return e;
  }
  if (!img->enabled()) {
    e.actual = "its image is switched off";
    return e;
  }
  if (!renderer) {
    e.problem = "drawn needs a renderer to draw the frame";
    return e;
  }
  rt::Picture with, without;
  std::string error;
  if (!drawAndRead(*renderer, world, with, error)) {
    e.problem = "drawn: the frame cannot be read: " + error;
    return e;
  }
  // The same frame without the picture: only the alpha changes, so no
  // component hears of it and the tree keeps its shape.
  const float alpha = img->alpha();
  img->setAlpha(0);
  const bool read = drawAndRead(*renderer, world, without, error);
  // Restored before the read is checked, so a failed read does not leave the image invisible.
  img->setAlpha(alpha);
  if (!read) {
    e.problem = "drawn: the frame cannot be read: " + error;
    return e;
  }
  const ScreenBox box = boxOnScreen(*o, world.system<rt::Input>().camera(), with.width, with.height);
  // One index serves both pictures below, so their sizes must match, and an empty box would make
  // the share divide by zero.
  if (box.empty() || with.width != without.width || with.height != without.height) {
    e.actual = "it is off the screen";
    return e;
  }
  long changed = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * with.width + x) * 3;
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(with.rgb[i + k]) - int(without.rgb[i + k])));
      // Strictly greater: a difference of exactly 40 does not count.
      if (d > kDrawnDifference) ++changed;
    }
  const double share = static_cast<double>(changed) / static_cast<double>(box.area());
  // The unrounded share decides: 996 of 10000 pixels fails although the text says 10%.
  e.ok = share >= kDrawnShare;
  e.actual = std::to_string(static_cast<int>(std::lround(share * 100))) + "% of its " +
             std::to_string(box.x1 - box.x0) + " x " + std::to_string(box.y1 - box.y0) +
             " pixels on screen show it";
  return e;
}

}  // namespace app
