// The scenario condition `drawn OBJ`: whether an object's own picture shows
// on the screen now, judged by the pixels of the drawn frame rather than by
// its switches. The frame is drawn twice, with and without the object's
// image, and the condition holds when enough pixels inside the object's
// rectangle on screen differ: a picture switched off, see-through, covered
// by another one, clipped away or off the screen does not count.
#pragma once

#include "app/lib/condition.h"

namespace rt {
class Renderer;
}

namespace app {

// The share of the object's on-screen pixels that must change, and by how
// much (0..255, in any channel), for its picture to count as drawn.
inline constexpr double kDrawnShare = 0.10;
inline constexpr int kDrawnDifference = 40;

Evaluation evaluateDrawn(const Condition& c, rt::World& world, rt::Renderer* renderer);

}  // namespace app
