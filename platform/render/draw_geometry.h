// The geometry of drawing an object: the rectangle its picture covers,
// how a fill amount cuts it, where it lands in whole pixels, whether it
// stands straight on screen, and the mapping of the world to the drawable.
#pragma once

#include <SDL.h>

#include <cmath>
#include <vector>

#include "platform/math/math.h"
#include "platform/ui/ui.h"

namespace rt {

class Camera;
class Object;

namespace render_detail {

// How a pressed button changes what it draws: its object and everything
// under it is shaded and shrunk towards its centre (in screen pixels).
struct Look {
  float shade = 1;
  Affine screen;  // applied after the world-to-screen mapping
};

// A point of the drawn shape in the object's rectangle and its picture
// coordinate (u right, v down).
struct ShapePoint {
  Vec2 local;
  Vec2 uv;
};

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

inline Uint8 toByte(float v) { return static_cast<Uint8>(std::lround(clamp01(v) * 255)); }

inline float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Pictures and texts are scaled linearly (direct drawing stretches only those).
bool scaledLinearly(SDL_Texture* t);

// The part of the rectangle [-hw, hw] x [-hh, hh] that a fill amount shows,
// as a fan. Horizontal fills from the left, Vertical from the bottom,
// Radial clockwise from the top.
void fillShape(std::vector<ShapePoint>& out, float hw, float hh, float fill, FillMethod method);

// The rectangle a picture covers in its object (keepAspect fits it inside).
Vec2 pictureRect(const Object& o, const Image& img, float aspect);

// The width in pixels a picture covers on screen through matrix m, or what
// its height needs.
float drawnWidth(const Affine& m, Vec2 rect, float aspect);

// Standing straight on screen: x to the right, y up in the world (down on
// screen), neither turned nor mirrored.
bool isStraight(const Affine& m);

// Bleeding objects (scenery, dims) are drawn over the whole window, the
// rest only on the canvas: an object bleeds when it has an enabled Bleed,
// or lies under one that lets its children bleed too.
bool bleeds(const Object& o);

// Roughly how many of the target's pixels the object's pictures and texts
// cover: its rectangle through its matrix.
float drawnArea(const Object& o, const Affine& toScreen);

// The whole-pixel box around the object's rectangle on screen (a window
// clipping its descendants clips them to it).
SDL_Rect boxOnScreen(const Object& o, const Affine& toScreen);

// The whole-pixel box that a w x h rectangle centred on the object covers.
SDL_Rect snappedBox(const Affine& m, float w, float h);

// World (reference pixels, origin at the centre, y up) to drawable pixels,
// through a camera's scale and offset.
Affine worldToDrawable(const Camera& camera);

}  // namespace render_detail
}  // namespace rt
