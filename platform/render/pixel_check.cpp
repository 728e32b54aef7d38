// The check of our drawing routines (pixel_draw.cpp) against SDL's software
// renderer: a set of probes (fills, copies blended or not, stretches, an
// upright quad and turned quads (one by a quarter), from textures of both channel orders,
// under a clip) drawn both ways over the same random pixels; our routines
// are used only where every pixel of every probe came out the same.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/render/pixel_draw.h"

namespace rt::render_detail {

namespace {

constexpr int kW = 64, kH = 64, kSrc = 24;

// The probes' pixels, the same in every run: channels of every kind
// (clear, opaque and in between).
class ProbePixels {
 public:
  std::uint32_t pixel() { return channel() << 24 | channel() << 16 | channel() << 8 | channel(); }

 private:
  std::uint32_t next() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
  }
  std::uint32_t channel() {
    const std::uint32_t k = next() % 6;
    return k == 0 ? 0u : k == 1 ? 255u : next() & 0xffu;
  }
  std::uint32_t seed_ = 0x2545f491u;
};

struct Source {
  SDL_Texture* texture = nullptr;
  Pixels pixels;
  Channels order{};
};

// A kSrc x kSrc texture of random pixels in `format` whose pixels our
// routines read; false when it cannot be made so (`out` may hold a texture
// to destroy all the same).
bool makeSource(SDL_Renderer* renderer, Uint32 format, ProbePixels& random, Source* out) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSrc, kSrc, 32, format);
  if (!s) return false;
  for (int y = 0; y < kSrc; ++y)
    for (int x = 0; x < kSrc; ++x) static_cast<std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = random.pixel();
  out->texture = textureFrom(renderer, s);
  if (out->texture) SDL_SetTextureScaleMode(out->texture, SDL_ScaleModeLinear);
  bool ok = out->texture && readPixels(out->texture, &out->pixels, &out->order);
  // The texture holds the surface's pixels, not a copy that may differ.
  for (int y = 0; ok && y < kSrc; ++y)
    ok = std::memcmp(out->pixels.row(y), static_cast<Uint8*>(s->pixels) + y * s->pitch, kSrc * 4) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// SDL_RenderCopy with the texture's colour and alpha modulated by `c`
// (blending or not), its modes put back after.
void sdlCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& from, const SDL_Rect& to, SDL_Color c,
             bool blend) {
  SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_RenderCopy(renderer, texture, &from, &to);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
}

// Probes 13 to 15: stretched over the clip's edge, within it, and as an
// upright quad.
bool stretchProbe(int probe, SDL_Renderer* renderer, const Source& src, const Pixels& copy, const SDL_Rect& clip,
                  SDL_Color c, Stretches& stretches) {
  const SDL_Rect from{1, 2, 21, 19};
  const SDL_Rect to = probe == 13 ? SDL_Rect{-3, 9, 37, 15} : SDL_Rect{6, 8, 29, 41};
  if (probe < 15) {
    sdlCopy(renderer, src.texture, from, to, c, true);
    return stretchPixels(copy, clip, src.pixels, src.order, 0, from, to, c, true, stretches);
  }
  const SDL_Vertex v[4] = {{{4.5f, 7.25f}, c, {0, 0.1f}}, {{50.2f, 7.25f}, c, {0.9f, 0.1f}},
                           {{50.2f, 40.7f}, c, {0.9f, 1}}, {{4.5f, 40.7f}, c, {0, 1}}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer, src.texture, v, 4, indices, 6);
  return drawUprightQuad(copy, clip, src.pixels, src.order, 0, v, stretches);
}

// Probes 9 to 12: a quad turned a little more each time; 16: turned by a
// quarter, its corners in line across and down, which SDL still fills as
// triangles. `skip`: SDL would draw it as a rectangle copy, so it proves
// nothing.
bool turnedProbe(int probe, SDL_Renderer* renderer, const Source& src, const Pixels& copy, const SDL_Rect& clip,
                 SDL_Color c, bool* skip) {
  const float turn = probe == 16 ? 1.5707964f : 0.35f * probe, cs = std::cos(turn), sn = std::sin(turn);
  const float cx = 20.5f + probe * 2.3f, cy = 33.25f, hw = 17.3f, hh = 12.6f;
  SDL_Vertex v[4];
  const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
  const float u[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i)
    v[i] = {{cx + cs * lx[i] - sn * ly[i], cy + sn * lx[i] + cs * ly[i]}, c, {u[i], t[i]}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  *skip = takenForRectangle(v, 4, indices, 6);
  if (*skip) return true;
  SDL_RenderGeometry(renderer, src.texture, v, 4, indices, 6);
  return drawTriangles(copy, clip, src.pixels, src.order, v, 4, indices, 6);
}

// Draws probe number `probe` both ways: SDL's into its target, ours into
// `copy`. False when our routine refused it.
bool drawProbe(int probe, SDL_Renderer* renderer, const Source& src, const Pixels& copy, const SDL_Rect& clip,
               Stretches& stretches, bool* skip) {
  const SDL_Color colours[3] = {{255, 255, 255, 255}, {200, 90, 255, 255}, {255, 180, 30, 140}};
  const SDL_Color c = colours[probe % 3];
  *skip = false;
  if (probe == 0) {
    const SDL_Rect r{-4, 10, 50, 70};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 240, 120, 30, 150);
    SDL_RenderFillRect(renderer, &r);
    SDL_Rect cut{};
    if (SDL_IntersectRect(&r, &clip, &cut)) blendFill(copy, cut, {240, 120, 30, 150});
    return true;
  }
  if (probe < 9) {
    const bool blend = probe < 7;
    const SDL_Rect from{2, 1, 20, 22};
    const SDL_Rect to{probe * 7 - 10, 40 - probe * 5, from.w, from.h};
    sdlCopy(renderer, src.texture, from, to, c, blend);
    copyPixels(copy, clip, src.pixels, src.order, from, {to.x, to.y}, c, blend);
    return true;
  }
  if (probe >= 13 && probe < 16) return stretchProbe(probe, renderer, src, copy, clip, c, stretches);
  return turnedProbe(probe, renderer, src, copy, clip, c, skip);
}

}  // namespace

bool probeable(const SDL_Surface* target) {
  return target && target->format->format == SDL_PIXELFORMAT_ARGB8888 && target->w >= 64 && target->h >= 64 &&
         !SDL_MUSTLOCK(target) && target->pitch % 4 == 0;
}

std::mutex& sdlHintsLock() {
  static std::mutex lock;
  return lock;
}

bool sameAsSdlOnOwnTarget() {
  const std::lock_guard hints(sdlHintsLock());
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  const bool same = renderer && sameAsSdl(renderer, target);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (target) SDL_FreeSurface(target);
  return same;
}

bool sameAsSdl(SDL_Renderer* renderer, SDL_Surface* target) {
  if (!probeable(target)) return false;
  ProbePixels random;
  const Pixels dst{static_cast<std::uint32_t*>(target->pixels), target->pitch / 4, target->w, target->h};
  std::vector<std::uint32_t> mine(static_cast<std::size_t>(kW) * kH);
  Source sources[2];
  bool ok = true;
  const Uint32 formats[2] = {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888};
  for (int i = 0; i < 2 && ok; ++i) ok = makeSource(renderer, formats[i], random, &sources[i]);
  const SDL_Rect clip{3, 5, 57, 55};
  Stretches stretches;
  for (int probe = 0; ok && probe < 17; ++probe) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) mine[static_cast<std::size_t>(y) * kW + x] = dst.row(y)[x] = random.pixel();
    const Pixels copy{mine.data(), kW, kW, kH};
    SDL_RenderSetClipRect(renderer, &clip);
    bool skip = false;
    ok = drawProbe(probe, renderer, sources[probe % 2], copy, clip, stretches, &skip);
    if (skip) continue;
    SDL_RenderFlush(renderer);
    for (int y = 0; ok && y < kH; ++y) ok = std::memcmp(dst.row(y), copy.row(y), kW * 4) == 0;
  }
  SDL_RenderSetClipRect(renderer, nullptr);
  for (Source& s : sources)
    if (s.texture) SDL_DestroyTexture(s.texture);
  return ok;
}

}  // namespace rt::render_detail
