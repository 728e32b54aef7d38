// Private to the renderer (and its tests): the widths at which pictures are
// rasterised.
#pragma once

#include <algorithm>

namespace rt::render_detail {

// Pictures are rasterised at widths of 2^n and 1.5 * 2^n pixels (8, 12, 16,
// 24, ...): the smallest such width that covers the width they are drawn at,
// so a picture is never drawn upscaled nor rendered more than 1.5 times
// larger than needed, and a picture that a tween grows or shrinks is
// rasterised only a handful of times. Capped at `maxWidth`.
inline int textureWidthFor(float drawnPixels, int maxWidth) {
  int step = 8;
  while (step < maxWidth) {
    if (step >= drawnPixels) break;
    const int between = step + step / 2;
    if (between >= drawnPixels) {
      step = between;
      break;
    }
    step *= 2;
  }
  return std::min(step, maxWidth);
}

}  // namespace rt::render_detail
