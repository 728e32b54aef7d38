// The software drawing path: frames drawn straight into the target's pixels
// by our own routines (pixel_draw.h), which do SDL's arithmetic, wherever
// the check run when the renderer starts found them giving SDL's own
// pixels; everything else, and every frame when the check failed, goes
// through SDL's renderer calls. The batch of triangles, the clip and plain
// copies all pass through here.
#include "platform/render/sdl_renderer.h"

#include <future>
#include <string>

#include "platform/log/log.h"
#include "platform/threads/threads.h"

namespace rt::render_detail {

void SdlRenderer::checkDirectDrawing() {
  // The check runs on a target of its own on another thread while the game
  // starts; the first frame drawn waits for its answer (settleDirect).
  direct_ = false;
  if (probeable(surface_.get())) {
#ifdef __EMSCRIPTEN__
    // No threads in the browser: the check runs when the first frame asks.
    directCheck_ = std::async(std::launch::deferred, sameAsSdlOnOwnTarget);
#else
    directCheck_ = runAhead(sameAsSdlOnOwnTarget);
#endif
    // The renderer as the check, run on it, used to leave it: blending, in
    // the colour of its first probe.
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_.get(), 240, 120, 30, 150);
  } else {
    log_.info("frames are drawn through SDL's renderer alone: its pixels differ from ours");
  }
  framePixels_ = {static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch / 4, surface_->w, surface_->h};
  SDL_RenderSetClipRect(renderer_.get(), nullptr);
}

void SdlRenderer::settleDirect() {
  if (!directCheck_.valid()) return;
  direct_ = directCheck_.get();
  if (!direct_) log_.info("frames are drawn through SDL's renderer alone: its pixels differ from ours");
}

void SdlRenderer::flush() {
  if (!indices_.empty()) {
    Pixels src;
    Channels order{};
    const bool drawn = !batchThroughSdl_ && batchTexture_ && direct_ &&
                       readPixels(batchTexture_, &src, &order) && drawDirect() &&
                       drawTriangles(framePixels_, clip_, src, order, vertices_.data(),
                                                    static_cast<int>(vertices_.size()), indices_.data(),
                                                    static_cast<int>(indices_.size()));
    if (!drawn && SDL_RenderGeometry(renderer_.get(), batchTexture_, vertices_.data(),
                                     static_cast<int>(vertices_.size()), indices_.data(),
                                     static_cast<int>(indices_.size())) != 0)
      log_.warnOnce("render-geometry", std::string("shapes were not drawn: ") + SDL_GetError());
  }
  vertices_.clear();
  indices_.clear();
  batchThroughSdl_ = false;
}

void SdlRenderer::setClip(const SDL_Rect* rect) {
  SDL_RenderSetClipRect(renderer_.get(), rect);
  const SDL_Rect whole{0, 0, outW_, outH_};
  clip_ = whole;
  if (rect && !SDL_IntersectRect(rect, &whole, &clip_)) clip_ = {0, 0, 0, 0};
}

// Adds a convex shape (a fan around its first point) to the batch. Drawing
// directly, the batch is filled by our routines as SDL fills triangles; a
// shape SDL would take for a rectangle and copy (a picture standing upright,
// or turned by a half) leaves the batch: copied here as SDL copies it, or
// drawn by SDL alone, so that the shapes around it are still ours.
void SdlRenderer::addShape(SDL_Texture* tex, const std::vector<ShapePoint>& fan, const Affine& m,
                           SDL_Color colour) {
  if (fan.size() < 3) return;
  if (tex != batchTexture_) {
    flush();
    batchTexture_ = tex;
  }
  const int base = static_cast<int>(vertices_.size());
  const std::size_t firstIndex = indices_.size();
  for (const ShapePoint& p : fan) {
    const Vec2 s = m.apply(p.local);
    vertices_.push_back({{s.x, s.y}, colour, {p.uv.x, p.uv.y}});
  }
  for (int i = 1; i + 1 < static_cast<int>(fan.size()); ++i) {
    indices_.push_back(base);
    indices_.push_back(base + i);
    indices_.push_back(base + i + 1);
  }
  if (!direct_ || !takenForRectangle(vertices_.data(), static_cast<int>(vertices_.size()), indices_.data() + firstIndex,
                                      static_cast<int>(indices_.size() - firstIndex)))
    return;
  std::vector<SDL_Vertex> shape(vertices_.begin() + base, vertices_.end());
  vertices_.resize(static_cast<std::size_t>(base));
  indices_.resize(firstIndex);
  flush();
  Pixels src;
  Channels order{};
  if (tex && shape.size() == 4 && scaledLinearly(tex) && readPixels(tex, &src, &order) && drawDirect() &&
      drawUprightQuad(framePixels_, clip_, src, order, pictureSerial(tex), shape.data(), stretches_))
    return;
  vertices_ = std::move(shape);
  for (int i = 1; i + 1 < static_cast<int>(vertices_.size()); ++i) {
    indices_.push_back(0);
    indices_.push_back(i);
    indices_.push_back(i + 1);
  }
  batchThroughSdl_ = true;
  flush();
}

void SdlRenderer::copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& dst, SDL_Color colour,
                       bool blend) {
  flush();
  batchTexture_ = nullptr;
  SDL_Renderer* r = renderer_.get();
  Pixels pixels;
  Channels order{};
  if (direct_ && readPixels(tex, &pixels, &order) && drawDirect()) {
    // SDL_RenderCopy: the part cut to the texture, nothing when the target
    // is missed, stretched when the sizes differ.
    SDL_Rect from{0, 0, pixels.w, pixels.h};
    const SDL_Rect whole{0, 0, outW_, outH_};
    if (src && !SDL_IntersectRect(src, &from, &from)) return;
    if (!SDL_HasIntersection(&dst, &whole)) return;
    if ((from.w == dst.w && from.h == dst.h) || scaledLinearly(tex))
      if (stretchPixels(framePixels_, clip_, pixels, order, pictureSerial(tex), from,
                                       dst, colour, blend, stretches_))
        return;
  }
  SDL_SetTextureColorMod(tex, colour.r, colour.g, colour.b);
  SDL_SetTextureAlphaMod(tex, colour.a);
  if (!blend) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  if (SDL_RenderCopy(r, tex, src, &dst) != 0)
    log_.warnOnce("render-copy", std::string("pictures were not drawn: ") + SDL_GetError());
  // Triangles take their colour from their corners and blend.
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  if (!blend) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

}  // namespace rt::render_detail
