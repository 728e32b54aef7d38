// What the picture cache's parts (picture_cache.cpp, picture_workers.cpp,
// picture_policy.cpp) share: sizes reckoned as SDL_image reckons them, and
// whether a held part of a picture serves a copy.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/math/math.h"

namespace rt::render_detail {

// The bytes of a picture rasterised `width` pixels wide.
inline std::size_t estimatedBytes(int width, float aspect) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(1L, std::lround(width / aspect))) * 4;
}

// The height of a picture rasterised `width` pixels wide, reckoned as
// SDL_image does it.
inline int fullHeight(Vec2 natural, int width) {
  const float scale = static_cast<float>(width) / natural.x;
  return std::max(1, static_cast<int>(std::ceil(natural.y * scale)));
}

// Whether a texture holding `held` of its picture serves a copy of `want`
// (w == 0: all of it).
inline bool covers(const SDL_Rect& held, const SDL_Rect& want) {
  if (held.w == 0) return true;
  if (want.w == 0) return false;
  return want.x >= held.x && want.y >= held.y && want.x + want.w <= held.x + held.w &&
         want.y + want.h <= held.y + held.h;
}

inline std::string megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  return text;
}

}  // namespace rt::render_detail
