// The software renderer the drawing benchmarks time: headless, 1280 x 720,
// drawing the pictures of the source tree.
#pragma once

#include <cstdlib>
#include <memory>

#include "platform/render/render.h"
#include "platform/scene/world.h"

namespace bench {

inline std::unique_ptr<rt::Renderer> headlessRenderer(rt::World& world) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  rt::WindowOptions options;
  options.headless = true;
  options.width = 1280;
  options.height = 720;
  options.picturesDir = BENCH_SOURCE_DIR "/assets/pictures/svg";
  return rt::Renderer::create(options, world);
}

}  // namespace bench
