// What the renderer keeps between frames on targets of every size: the
// picture cache's bounds and the stretches kept grow with a large target's
// pixels (and stay as they were up to 1920 x 1080), what the cache lets go
// early is counted, and a picture of one colour is held at any width.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/log/log.h"
#include "platform/render/caches.h"
#include "platform/render/pixel_draw.h"

namespace {

namespace fs = std::filesystem;
namespace rd = rt::render_detail;
constexpr std::size_t kMB = std::size_t(1) << 20;

TEST(RenderBounds, PictureBoundsGrowWithTheTargetsPixelsPastFullHd) {
  const rd::PictureLimits usual;
  struct Case {
    int w, h;
    double growth;  // of every bound
  };
  const Case cases[] = {{1280, 720, 1}, {1920, 1080, 1}, {1080, 1920, 1}, {2560, 1440, 16.0 / 9},
                        {3840, 2160, 4}, {0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const rd::PictureLimits l = rd::PictureLimits::forTarget(c.w, c.h);
    EXPECT_NEAR(static_cast<double>(l.textureBytes), usual.textureBytes * c.growth, 1.0);
    EXPECT_NEAR(static_cast<double>(l.packedBytes), usual.packedBytes * c.growth, 1.0);
    EXPECT_NEAR(static_cast<double>(l.releaseBytesPerFrame), usual.releaseBytesPerFrame * c.growth, 1.0);
  }
  EXPECT_EQ(usual.textureBytes, 24 * kMB) << "two full-screen pictures at 1920 x 1080 and smaller ones";
}

// A popup panel stretched to its frame is kept on a large target too;
// within the bound a smaller target allows, it is stretched every frame.
TEST(RenderBounds, StretchesKeptGrowWithTheTarget) {
  const SDL_Rect part{0, 0, 500, 430};
  const int panelW = 1333, panelH = 1147;  // 1000 x 860 reference pixels at 2560 x 1440
  struct Case {
    int w, h;
    bool kept;
  };
  for (const Case& c : {Case{1280, 720, false}, Case{2560, 1440, true}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    rd::Stretches s;
    s.fitTarget(c.w, c.h);
    EXPECT_GE(s.keptBound(), 4 * kMB);
    EXPECT_GE(s.largestKept(), 2 * kMB);
    bool kept = false;
    for (int frame = 0; frame < 3; ++frame) {
      s.pixels(5, part, panelW, panelH, &kept);
      s.endFrame();
    }
    EXPECT_EQ(kept, c.kept);
  }
  rd::Stretches small;
  small.fitTarget(1280, 720);
  EXPECT_EQ(small.keptBound(), 4 * kMB) << "as before on a small target";
  EXPECT_EQ(small.largestKept(), 2 * kMB);
}

class RenderBoundsCache : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("render_bounds_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "white.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="#ffffff"/></svg>)";
    std::ofstream(dir_ / "halves.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                        << R"(<rect width="100" height="50" fill="#ff0000"/>)"
                                        << R"(<rect y="50" width="100" height="50" fill="#0000ff"/></svg>)";
    target_.reset(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(target_) << SDL_GetError();
    renderer_.reset(SDL_CreateSoftwareRenderer(target_.get()));
    ASSERT_TRUE(renderer_) << SDL_GetError();
  }
  void TearDown() override {
    renderer_.reset();
    target_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  };
  fs::path dir_;
  std::unique_ptr<SDL_Surface, SurfaceDeleter> target_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  rt::Log log_;
};

// Each texture let go to stay within the bound counts once, as does each
// packed picture forgotten; bounds given later hold from the next frame.
TEST_F(RenderBoundsCache, EarlyReleasesAreCounted) {
  rd::PictureLimits limits;
  limits.textureBytes = 300 * 300 * 4;
  rd::PictureCache cache(renderer_.get(), dir_.string(), log_, 4096, limits);
  EXPECT_EQ(cache.earlyReleases(), 0u);
  ASSERT_NE(cache.texture("halves", 256, 1), nullptr);
  cache.endFrame(1);
  ASSERT_NE(cache.texture("halves", 384, 2), nullptr);
  cache.endFrame(2);
  EXPECT_EQ(cache.earlyReleases(), 1u) << "the size drawn in the frame before went";
  cache.setLimits(rd::PictureLimits::forTarget(2560, 1440));
  ASSERT_NE(cache.texture("halves", 256, 3), nullptr);
  cache.endFrame(3);
  EXPECT_EQ(cache.earlyReleases(), 1u) << "within the larger bound both stay";
  EXPECT_EQ(cache.textureBytes(), std::size_t(256 * 256 + 384 * 384) * 4);
}

// A window-wide dim on a large target is wider than the largest texture:
// held as a few pixels of its colour all the same, so it is filled; a
// picture of many colours that wide is not held at its size.
TEST_F(RenderBoundsCache, APictureOfOneColourIsHeldAtAnyWidth) {
  rd::PictureCache cache(renderer_.get(), dir_.string(), log_, 64);
  const rd::CachedTexture* dim = cache.exact("white", 500, 1, true);
  ASSERT_NE(dim, nullptr);
  EXPECT_TRUE(dim->solid);
  EXPECT_LT(cache.textureBytes(), std::size_t(1024));
  EXPECT_EQ(cache.exact("halves", 500, 1, true), nullptr);
}

}  // namespace
