// Direct drawing into the headless target's pixels against SDL's software
// renderer: every routine draws random cases both ways onto random pixels
// (clear, opaque and in-between channels, pictures in both channel orders,
// clips, rectangles over the edges) and must agree on every byte.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/pixel_draw.h"

namespace {

using rt::render_detail::Channels;
using rt::render_detail::Pixels;
namespace rd = rt::render_detail;

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed | 1) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<std::uint32_t>(s_ >> 11);
  }
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
  float real(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() % 100000) / 100000.f; }
  bool chance(int n) { return next() % static_cast<std::uint32_t>(n) == 0; }
  // Clear and opaque as often as anything in between.
  std::uint8_t channel() {
    const std::uint32_t k = next() % 8;
    return k == 0 ? 0 : k == 1 ? 255 : static_cast<std::uint8_t>(next());
  }
  std::uint32_t pixel() {
    return std::uint32_t(channel()) << 24 | std::uint32_t(channel()) << 16 | std::uint32_t(channel()) << 8 | channel();
  }
  SDL_Color colour() {
    if (chance(3)) return {255, 255, 255, 255};
    SDL_Color c{channel(), channel(), channel(), channel()};
    if (chance(2)) c.a = 255;
    return c;
  }

 private:
  std::uint64_t s_;
};

// One case: draws through `sdl` and the same through direct drawing into
// `mine`; returns a description when the case was drawn, empty to skip it.
struct Target {
  SDL_Renderer* sdl;
  SDL_Surface* surface;
  Pixels mine;
  SDL_Rect clip;
};
using Draw = std::function<std::string(Random&, Target&)>;

struct Source {
  SurfacePtr surface;
  TexturePtr texture;
  Pixels pixels;
  Channels order;
};

Source source(Random& rnd, SDL_Renderer* r, int w, int h) {
  Source s;
  const bool abgr = rnd.chance(2);
  s.order = abgr ? Channels::Abgr : Channels::Argb;
  s.surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, abgr ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888));
  auto* p = static_cast<std::uint32_t*>(s.surface->pixels);
  for (int i = 0; i < w * h; ++i) p[i] = rnd.pixel();
  s.texture.reset(SDL_CreateTextureFromSurface(r, s.surface.get()));
  SDL_SetTextureScaleMode(s.texture.get(), SDL_ScaleModeLinear);
  s.pixels = {p, s.surface->pitch / 4, w, h};
  return s;
}

// A random part of the source, at least one pixel.
SDL_Rect part(Random& rnd, const Source& s) {
  SDL_Rect from{rnd.in(0, s.pixels.w - 1), rnd.in(0, s.pixels.h - 1), 0, 0};
  from.w = rnd.in(1, s.pixels.w - from.x);
  from.h = rnd.in(1, s.pixels.h - from.y);
  return from;
}

std::string rect(const char* name, const SDL_Rect& r) {
  return std::string(name) + "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) +
         "x" + std::to_string(r.h) + ") ";
}

// A quad through its four corners, turned or standing upright.
void quad(SDL_Vertex v[4], float cx, float cy, float hw, float hh, float turn, SDL_Color c, float u1 = 1, float v0 = 0) {
  const float cs = std::cos(turn), sn = std::sin(turn);
  const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
  const float u[4] = {0, u1, u1, 0}, t[4] = {v0, v0, 1, 1};
  for (int i = 0; i < 4; ++i) v[i] = {{cx + cs * lx[i] - sn * ly[i], cy + sn * lx[i] + cs * ly[i]}, c, {u[i], t[i]}};
}

const int kFan[6] = {0, 1, 2, 0, 2, 3};

// A quad turned by `quarters` quarter turns exactly, as the world's
// matrices give it at 90, 180 and 270 degrees: each corner moved onto the
// place of another, the corners in line across and down.
void quarterTurned(SDL_Vertex v[4], float cx, float cy, float hw, float hh, int quarters, SDL_Color c,
                   float u1 = 1) {
  SDL_Vertex upright[4];
  quad(upright, cx, cy, quarters % 2 ? hh : hw, quarters % 2 ? hw : hh, 0, c, u1);
  for (int i = 0; i < 4; ++i) {
    v[i] = upright[i];
    v[i].position = upright[(i + quarters) % 4].position;
  }
}

TEST(PixelDraw, EveryRoutineDrawsWhatSdlDraws) {
  const int W = 320, H = 200;
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888));
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
  ASSERT_TRUE(renderer) << SDL_GetError();
  rd::Stretches scratch;
  struct Kind {
    const char* what;
    Draw draw;
  };
  const Kind kinds[] = {
      {"blended fill",
       [](Random& rnd, Target& t) {
         SDL_Color c = rnd.colour();
         c.a = static_cast<Uint8>(rnd.in(1, 254));
         const SDL_Rect r{rnd.in(-50, 300), rnd.in(-50, 180), rnd.in(1, 200), rnd.in(1, 150)};
         SDL_SetRenderDrawBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
         SDL_SetRenderDrawColor(t.sdl, c.r, c.g, c.b, c.a);
         SDL_RenderFillRect(t.sdl, &r);
         SDL_Rect cut{};
         if (SDL_IntersectRect(&r, &t.clip, &cut)) rd::blendFill(t.mine, cut, c);
         return rect("fill", r);
       }},
      {"copy",
       [](Random& rnd, Target& t) {
         Source s = source(rnd, t.sdl, rnd.in(4, 90), rnd.in(4, 70));
         const SDL_Color c = rnd.colour();
         const bool blend = !rnd.chance(4);
         const SDL_Rect from = part(rnd, s);
         const SDL_Rect to{rnd.in(-60, 330), rnd.in(-60, 210), from.w, from.h};
         SDL_SetTextureBlendMode(s.texture.get(), blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
         SDL_SetTextureColorMod(s.texture.get(), c.r, c.g, c.b);
         SDL_SetTextureAlphaMod(s.texture.get(), c.a);
         SDL_RenderCopy(t.sdl, s.texture.get(), &from, &to);
         rd::copyPixels(t.mine, t.clip, s.pixels, s.order, from, {to.x, to.y}, c, blend);
         return rect("from", from) + rect("to", to) + (blend ? "blended" : "opaque");
       }},
      {"stretched copy",
       [&scratch](Random& rnd, Target& t) {
         Source s = source(rnd, t.sdl, rnd.in(2, 90), rnd.in(2, 70));
         const SDL_Color c = rnd.colour();
         const bool blend = !rnd.chance(4);
         const SDL_Rect from = part(rnd, s);
         SDL_Rect to{rnd.in(-60, 330), rnd.in(-60, 210), rnd.in(1, 300), rnd.in(1, 200)};
         if (rnd.chance(3)) to.w = std::max(1, from.w + rnd.in(-3, 3)), to.h = std::max(1, from.h + rnd.in(-2, 2));
         SDL_SetTextureBlendMode(s.texture.get(), blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
         SDL_SetTextureColorMod(s.texture.get(), c.r, c.g, c.b);
         SDL_SetTextureAlphaMod(s.texture.get(), c.a);
         SDL_RenderCopy(t.sdl, s.texture.get(), &from, &to);
         rd::stretchPixels(t.mine, t.clip, s.pixels, s.order, 0, from, to, c, blend, scratch);
         return rect("from", from) + rect("to", to) + (blend ? "blended" : "opaque");
       }},
      {"turned quad",
       [](Random& rnd, Target& t) {
         Source s = source(rnd, t.sdl, rnd.in(2, 90), rnd.in(2, 70));
         SDL_Vertex v[4];
         const float turn = rnd.chance(2) ? rnd.real(0, 6.283f) : rnd.real(-0.1f, 0.1f);
         quad(v, rnd.real(-30, 350), rnd.real(-30, 230), rnd.real(1, 150), rnd.real(1, 120), turn, rnd.colour(),
              rnd.chance(3) ? rnd.real(0.05f, 1) : 1, rnd.chance(3) ? rnd.real(0, 0.9f) : 0);
         if (rd::takenForRectangle(v, 4, kFan, 6)) return std::string();
         SDL_RenderGeometry(t.sdl, s.texture.get(), v, 4, kFan, 6);
         EXPECT_TRUE(rd::drawTriangles(t.mine, t.clip, s.pixels, s.order, v, 4, kFan, 6));
         return "turned by " + std::to_string(turn);
       }},
      {"quad turned by quarters",
       [&scratch](Random& rnd, Target& t) {
         // Corners in line across and down: SDL copies some such quads and
         // fills the others as triangles; we must tell which.
         Source s = source(rnd, t.sdl, rnd.in(2, 90), rnd.in(2, 70));
         SDL_Vertex v[4];
         const int quarters = rnd.in(0, 3);
         quarterTurned(v, rnd.real(-30, 350), rnd.real(-30, 230), rnd.real(1, 150), rnd.real(1, 120), quarters,
                       rnd.colour(), rnd.chance(3) ? rnd.real(0.05f, 1) : 1);
         if (rnd.chance(4)) v[rnd.in(0, 3)].position.y += 1e-3f;
         const bool copies = rd::takenForRectangle(v, 4, kFan, 6);
         const bool mine = copies && rd::drawUprightQuad(t.mine, t.clip, s.pixels, s.order, 0, v, scratch);
         if (copies && !mine) return std::string();  // left to SDL
         SDL_RenderGeometry(t.sdl, s.texture.get(), v, 4, kFan, 6);
         if (!copies) {
           EXPECT_TRUE(rd::drawTriangles(t.mine, t.clip, s.pixels, s.order, v, 4, kFan, 6));
         }
         return std::to_string(quarters) + " quarters, " + (copies ? "copied" : "as triangles");
       }},
      {"upright quad",
       [&scratch](Random& rnd, Target& t) {
         Source s = source(rnd, t.sdl, rnd.in(2, 90), rnd.in(2, 70));
         SDL_Vertex v[4];
         quad(v, rnd.real(-30, 350), rnd.real(-30, 230), rnd.real(0.5f, 150), rnd.real(0.5f, 120), 0, rnd.colour(),
              rnd.chance(3) ? rnd.real(0.01f, 1) : 1, rnd.chance(3) ? rnd.real(0, 0.99f) : 0);
         // Nudged corners: SDL then takes the quad for two triangles.
         if (rnd.chance(3)) v[rnd.in(0, 3)].position.x += rnd.chance(2) ? 1e-4f : 0.5f;
         const bool mine = rd::drawUprightQuad(t.mine, t.clip, s.pixels, s.order, 0, v, scratch);
         if (!mine && rd::takenForRectangle(v, 4, kFan, 6)) return std::string();  // left to SDL
         SDL_RenderGeometry(t.sdl, s.texture.get(), v, 4, kFan, 6);
         if (!mine) {
           EXPECT_TRUE(rd::drawTriangles(t.mine, t.clip, s.pixels, s.order, v, 4, kFan, 6));
         }
         return std::string(mine ? "copied" : "as triangles");
       }},
  };
  std::vector<std::uint32_t> mine(static_cast<std::size_t>(W) * H);
  for (const Kind& kind : kinds) {
    Random rnd(0x5eed + std::strlen(kind.what));
    int drawn = 0, differing = 0;
    for (int i = 0; i < 300; ++i) {
      auto* tp = static_cast<std::uint32_t*>(surface->pixels);
      for (int p = 0; p < W * H; ++p) mine[p] = tp[p] = rnd.pixel();
      Target t{renderer.get(), surface.get(), {mine.data(), W, W, H}, {}};
      const SDL_Rect clip{rnd.in(-20, 100), rnd.in(-20, 80), rnd.in(50, 340), rnd.in(40, 220)};
      const SDL_Rect whole{0, 0, W, H};
      SDL_RenderSetClipRect(renderer.get(), &clip);
      if (!SDL_IntersectRect(&clip, &whole, &t.clip)) t.clip = {0, 0, 0, 0};
      const std::string what = kind.draw(rnd, t);
      SDL_RenderFlush(renderer.get());
      if (what.empty()) continue;
      ++drawn;
      int first = -1;
      for (int p = 0; p < W * H && first < 0; ++p)
        if (tp[p] != mine[p]) first = p;
      if (first >= 0 && ++differing <= 3)
        ADD_FAILURE() << kind.what << " #" << i << " " << what << rect("clip", clip) << ": pixel (" << first % W
                      << "," << first / W << ") is " << std::hex << mine[first] << ", SDL drew " << tp[first];
    }
    EXPECT_GT(drawn, 150) << kind.what;
    EXPECT_EQ(differing, 0) << kind.what;
  }
}

// The renderer draws directly only after this check on the SDL it runs on;
// here, where SDL is the one the game ships with, it must pass.
TEST(PixelDraw, TheStartupCheckAcceptsThisSdl) {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
  EXPECT_TRUE(rd::sameAsSdl(renderer.get(), surface.get()));
  // Too small a target to probe on: refused, never guessed.
  SurfacePtr small(SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888));
  std::unique_ptr<SDL_Renderer, RendererDeleter> smallRenderer(SDL_CreateSoftwareRenderer(small.get()));
  EXPECT_FALSE(rd::sameAsSdl(smallRenderer.get(), small.get()));
}

// Only textures made readable on a software renderer hand out their pixels.
TEST(PixelDraw, PixelsAreReadOnlyFromReadableTextures) {
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(target.get()));
  struct Case {
    Uint32 format;
    bool readable;
    Channels order;
  };
  for (const Case c : {Case{SDL_PIXELFORMAT_ABGR8888, true, Channels::Abgr},
                       Case{SDL_PIXELFORMAT_ARGB8888, true, Channels::Argb},
                       Case{SDL_PIXELFORMAT_RGB565, false, Channels::Argb}}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(c.format));
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 32, c.format));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 128));
    TexturePtr t(rd::textureFrom(renderer.get(), s.get()));
    ASSERT_TRUE(t);
    SDL_BlendMode mode{};
    SDL_GetTextureBlendMode(t.get(), &mode);
    if (SDL_ISPIXELFORMAT_ALPHA(c.format)) {
      EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    }
    Pixels p;
    Channels order{};
    ASSERT_EQ(rd::readPixels(t.get(), &p, &order), c.readable);
    if (!c.readable) continue;
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(p.w, 5);
    EXPECT_EQ(p.h, 3);
    EXPECT_EQ(p.row(2)[4], static_cast<const std::uint32_t*>(s->pixels)[2 * (s->pitch / 4) + 4]);
  }
  // A texture made the usual way keeps its pixels to SDL.
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888));
  TexturePtr plain(SDL_CreateTextureFromSurface(renderer.get(), s.get()));
  Pixels p;
  Channels order{};
  EXPECT_FALSE(rd::readPixels(plain.get(), &p, &order));
}

}  // namespace

namespace {

// Which quads SDL's software renderer copies as rectangles rather than fills
// as triangles: only those whose top left and bottom right corners, as it
// finds them, span the rectangle; a quarter turn puts other corners there.
TEST(PixelDraw, QuadsTakenForRectanglesAreThoseSdlCopies) {
  const SDL_Color white{255, 255, 255, 255};
  struct Case {
    int quarters;
    bool taken;
    const char* what;
  };
  const Case cases[] = {{0, true, "upright"},
                        {2, true, "turned by a half (copied mirrored)"},
                        {1, false, "a quarter"},
                        {3, false, "three quarters"}};
  for (const Case& c : cases) {
    SDL_Vertex v[4];
    quarterTurned(v, 100, 80, 40, 25, c.quarters, white);
    EXPECT_EQ(rd::takenForRectangle(v, 4, kFan, 6), c.taken) << c.what;
  }
  SDL_Vertex v[4];
  quad(v, 100, 80, 40, 25, 0.5f, white);
  EXPECT_FALSE(rd::takenForRectangle(v, 4, kFan, 6)) << "turned a little";
  // Upright, but not all of one colour, or a corner off the rectangle.
  quad(v, 100, 80, 40, 25, 0, white);
  v[3].color.g = 0;
  EXPECT_FALSE(rd::takenForRectangle(v, 4, kFan, 6)) << "corners of two colours";
  quad(v, 100, 80, 40, 25, 0, white);
  v[1].position.x += 0.25f;
  EXPECT_FALSE(rd::takenForRectangle(v, 4, kFan, 6)) << "a corner nudged";
  // Two upright quads in one batch: each pair is judged on its own.
  SDL_Vertex two[8];
  quad(two, 100, 80, 40, 25, 0.5f, white);
  quad(two + 4, 200, 80, 40, 25, 0, white);
  const int fans[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  EXPECT_FALSE(rd::takenForRectangle(two, 8, fans, 6));
  EXPECT_TRUE(rd::takenForRectangle(two, 8, fans, 12));
}

// A stretch is kept from the second frame running it is drawn, handed back
// while it is drawn each frame, and forgotten once it is not.
TEST(PixelDraw, StretchesAreKeptWhileTheyRepeat) {
  rd::Stretches s;
  const SDL_Rect part{0, 0, 10, 10};
  bool kept = true;
  s.pixels(7, part, 20, 20, &kept);
  EXPECT_FALSE(kept);
  s.endFrame();
  std::uint32_t* p = s.pixels(7, part, 20, 20, &kept);
  EXPECT_FALSE(kept) << "to be stretched once more, into what is kept";
  EXPECT_EQ(s.bytesKept(), 20u * 20 * 4);
  p[399] = 0xfeedu;
  s.endFrame();
  p = s.pixels(7, part, 20, 20, &kept);
  EXPECT_TRUE(kept);
  EXPECT_EQ(p[399], 0xfeedu);
  // Another picture, another part, another size, or one not to keep.
  struct Other {
    std::uint64_t serial;
    SDL_Rect part;
    int w;
  };
  for (const Other& o : {Other{8, part, 20}, Other{7, {1, 0, 10, 10}, 20}, Other{7, part, 21}, Other{0, part, 20}}) {
    s.pixels(o.serial, o.part, o.w, 20, &kept);
    EXPECT_FALSE(kept);
  }
  // A picture growing under a tween, stretched to a new size each frame.
  for (int w = 30; w < 40; ++w) {
    s.pixels(9, part, w, w, &kept);
    EXPECT_FALSE(kept);
    s.endFrame();
  }
  EXPECT_EQ(s.bytesKept(), 0u) << "what was not drawn for two frames is forgotten";
}

}  // namespace
