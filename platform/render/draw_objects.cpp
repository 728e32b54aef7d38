// The objects' pictures and texts: each object cut to its clip and given
// its pressed look, a straight picture copied at its exact size (or filled
// when it is of one colour), anything else as triangles through its matrix.
#include "platform/render/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace rt::render_detail {

namespace {

// A pressed button draws its object this much darker and smaller.
constexpr float kPressedShade = 0.75f;
constexpr float kPressedScale = 0.94f;
}  // namespace

void SdlRenderer::restartPass() {
  pass_.clips.clear();
  pass_.pressed.clear();
  pass_.clipNow = pass_.canvas;
  batchTexture_ = nullptr;
}

// One object of the frame: cut to the canvas (or the window, when it
// bleeds) and to the windows that clip it, pressed when a button over it is.
void SdlRenderer::drawOne(Object& o) {
  SDL_Rect clip{};
  if (!clipOf(o, &clip)) return;  // nothing shows
  if (!SDL_RectEquals(&clip, &pass_.clipNow)) {
    flush();
    pass_.clipNow = clip;
    setClip(&pass_.clipNow);
  }
  if (const ClipChildren* cc = o.find<ClipChildren>(); cc && cc->enabled())
    pass_.clips.push_back({&o, boxOnScreen(o, toScreen_)});
  const Look look = lookOf(o);
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (const auto* img = dynamic_cast<const Image*>(c.get())) drawImage(o, *img, look, toScreen_);
    else if (const auto* txt = dynamic_cast<const Text*>(c.get())) drawText(o, *txt, look, toScreen_);
  }
}

bool SdlRenderer::clipOf(const Object& o, SDL_Rect* clip) const {
  *clip = bleeds(o) ? pass_.whole : pass_.canvas;
  for (const Clip& c : pass_.clips)
    if (o.isDescendantOf(c.object) && !SDL_IntersectRect(clip, &c.box, clip)) return false;
  return true;
}

// The look of the pressed buttons over the object, and of its own.
Look SdlRenderer::lookOf(Object& o) {
  Look look;
  for (const Pressed& p : pass_.pressed)
    if (o.isDescendantOf(p.object)) {
      look.shade *= kPressedShade;
      look.screen = look.screen * p.screen;
    }
  if (const Button* b = o.find<Button>(); b && b->pressed() && b->isLive()) {
    const Vec2 c = toScreen_.apply(o.worldPosition().xy());
    const Affine shrink = Affine::translate(c) * Affine::scale({kPressedScale, kPressedScale}) *
                          Affine::translate(c * -1.f);
    pass_.pressed.push_back({&o, shrink});
    look.shade *= kPressedShade;
    look.screen = look.screen * shrink;
  }
  return look;
}

void SdlRenderer::drawImage(Object& o, const Image& img, const Look& look, const Affine& toScreen) {
  const float alpha = clamp01(img.color.a);
  if (alpha <= 0 || img.fillAmount <= 0) return;
  float w = std::fabs(o.size().x), h = std::fabs(o.size().y);
  if (w <= 0 || h <= 0) return;
  const Affine m = look.screen * toScreen * o.worldMatrix();
  if (std::fabs(m.det()) < 1e-6f) return;  // scaled to nothing

  float aspect = 1;
  bool known = false;
  if (!img.sprite.empty()) {
    aspect = pictures_->aspect(img.sprite.name);
    known = aspect > 0;
    if (!known) aspect = 1;  // the placeholder is square
    const Vec2 rect = pictureRect(o, img, aspect);
    w = rect.x;
    h = rect.y;
  }
  const float shade = look.shade;
  const SDL_Color colour{toByte(img.color.r * shade), toByte(img.color.g * shade),
                         toByte(img.color.b * shade), toByte(alpha)};
  if (drawStraight(o, img, m, w, h, colour)) return;
  SDL_Texture* tex = nullptr;
  if (!img.sprite.empty()) {
    if (known) {
      bool coming = false;
      if (const CachedTexture* t = pictureFor(img.sprite.name, drawnWidth(m, {w, h}, aspect), &coming))
        tex = t->texture.get();
      else if (coming)
        return;  // on its way: drawn from the frame it is ready
    }
    if (!tex) tex = pictures_->placeholder();
  }
  fillShape(shape_, w / 2, h / 2, img.fillAmount, img.fillMethod);
  addShape(tex, shape_, m, colour);
}

const CachedTexture* SdlRenderer::pictureFor(const std::string& name, float drawnWidth, bool* coming) {
  if (completeFrame_) return pictures_->texture(name, drawnWidth, frame_);
  bool standIn = false;
  const CachedTexture* t = pictures_->textureNow(name, drawnWidth, frame_, &standIn);
  provisional_ = provisional_ || standIn;
  *coming = standIn && !t;
  return t;
}

// A straight picture drawn at a size it kept since the last frame: a plain
// copy of its exact-size texture (or a filled rectangle for a picture of
// one colour, or a rectangle without a picture). False when it has to go
// through the triangles: turned, mirrored, a radial fill, a size that is
// changing, or an exact texture not ready yet (a worker is making it).
bool SdlRenderer::drawStraight(Object& o, const Image& img, const Affine& m, float w, float h,
                               SDL_Color colour) {
  if (!isStraight(m) || (img.fillAmount < 1 && img.fillMethod == FillMethod::Radial)) return false;
  const SDL_Rect box = snappedBox(m, w, h);
  if (box.w <= 0 || box.h <= 0) return true;  // covers no pixel
  const float fill = std::min(img.fillAmount, 1.f);
  if (img.sprite.empty()) return fillStraight(img, box, colour);
  if (pictures_->aspect(img.sprite.name) <= 0) return false;  // the placeholder

  DrawnSize& seen = drawnSizes_[o.id()];
  const bool steady = seen.width == box.w && seen.height == box.h && seen.frame + 1 >= frame_;
  seen = {box.w, box.h, frame_};
  const CachedTexture* t = pictures_->exact(img.sprite.name, box.w, frame_, steady, completeFrame_,
                                            partOnScreen(box, outW_, outH_));
  if (!t) {
    provisional_ = true;  // drawn scaled until its own size is ready
    return false;
  }
  if (t->solid) {
    const SDL_Color c{static_cast<Uint8>(t->colour.r * colour.r / 255),
                      static_cast<Uint8>(t->colour.g * colour.g / 255),
                      static_cast<Uint8>(t->colour.b * colour.b / 255),
                      static_cast<Uint8>(t->colour.a * colour.a / 255)};
    return fillStraight(img, box, c);
  }
  // The texture's height follows the picture's shape, which may round to a
  // pixel off the box: drawn at the texture's own height, unscaled.
  SDL_Rect dst{box.x, box.y, t->width, std::abs(t->height - box.h) <= 1 ? t->height : box.h};
  SDL_Rect src{0, 0, t->width, t->height};
  if (fill < 1) {
    if (img.fillMethod == FillMethod::Horizontal) {
      src.w = dst.w = static_cast<int>(std::lround(t->width * fill));
    } else {
      const int hh = static_cast<int>(std::lround(t->height * fill));
      src.y = t->height - hh;
      src.h = hh;
      dst.y += dst.h - hh;
      dst.h = hh;
    }
    if (src.w <= 0 || src.h <= 0) return true;
  }
  // A texture holding only the part on screen copies that part.
  if (!clipToHeld(*t, src, dst)) return true;
  copy(t->texture.get(), &src, dst, colour, !(t->opaque && colour.a == 255));
  return true;
}

bool SdlRenderer::fillStraight(const Image& img, SDL_Rect box, SDL_Color c) {
  SDL_Renderer* r = renderer_.get();
  const float fill = std::min(img.fillAmount, 1.f);
  if (fill < 1) {
    if (img.fillMethod == FillMethod::Horizontal) {
      box.w = static_cast<int>(std::lround(box.w * fill));
    } else {
      const int hh = static_cast<int>(std::lround(box.h * fill));
      box.y += box.h - hh;
      box.h = hh;
    }
  }
  flush();
  batchTexture_ = nullptr;
  const SDL_Rect f = box;
  if (c.a < 255 && drawDirect()) {
    // SDL fills at least one pixel across and down.
    const SDL_Rect g{f.x, f.y, std::max(f.w, 1), std::max(f.h, 1)};
    SDL_Rect cut{};
    if (SDL_IntersectRect(&g, &clip_, &cut)) blendFill(framePixels_, cut, c);
    return true;
  }
  SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r, &f);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  return true;
}

// The text rendered at the pixel size it is drawn at through `screen` (the
// pressed look) and the world-to-screen mapping; `k` is set to the object
// units per texture pixel. Null when it draws nothing.
bool SdlRenderer::textPixels(Object& o, const Text& text, const Affine& screen, TextBox* box, Affine* matrix) {
  const Affine m = screen * toScreen_ * o.worldMatrix();
  if (matrix) *matrix = m;
  return textPixelsThrough(o, text, m, box);
}

bool SdlRenderer::textPixelsThrough(const Object& o, const Text& text, const Affine& m, TextBox* box) {
  const float alpha = clamp01(text.color.a);
  if (alpha <= 0 || text.text.empty() || text.fontSize <= 0 || !texts_->hasFont()) return false;
  const float pixelsPerUnit = std::sqrt(std::fabs(m.det()));
  if (pixelsPerUnit < 1e-4f) return false;
  *box = textBox(text, o.size(), o.hasRect(), pixelsPerUnit);
  return box->pixelSize >= 1;
}

const CachedTexture* SdlRenderer::textFor(Object& o, const Text& text, const Affine& screen, float* k,
                                          Affine* matrix) {
  TextBox box;
  if (!textPixels(o, text, screen, &box, matrix)) return nullptr;
  const CachedTexture* t = texts_->texture(text, box, frame_);
  // Per texture pixel: a text whose size is changing comes at another size.
  if (k && t) *k = text.fontSize / t->pixelSize;
  return t;
}

void SdlRenderer::drawText(Object& o, const Text& text, const Look& look, const Affine& toScreen) {
  float k = 1;
  Affine m;
  const CachedTexture* t = textFor(o, text, look.screen, &k, &m);
  if (!t) return;
  const float alpha = clamp01(text.color.a);
  const float w = std::fabs(o.size().x);

  const float tw = t->width * k, th = t->height * k, margin = t->margin * k;
  float left = -tw / 2;
  if (text.align == TextAlign::Left) left = -w / 2 - margin;
  else if (text.align == TextAlign::Right) left = w / 2 - tw + margin;
  const float top = th / 2;
  shape_.clear();
  shape_.push_back({{left, top}, {0, 0}});
  shape_.push_back({{left + tw, top}, {1, 0}});
  shape_.push_back({{left + tw, top - th}, {1, 1}});
  shape_.push_back({{left, top - th}, {0, 1}});
  const float shade = look.shade;
  const bool baked = text.outline.a > 0;  // outlined texts carry their colours
  const SDL_Color colour = baked ? SDL_Color{toByte(shade), toByte(shade), toByte(shade), toByte(alpha)}
                                 : SDL_Color{toByte(text.color.r * shade), toByte(text.color.g * shade),
                                             toByte(text.color.b * shade), toByte(alpha)};
  if (isStraight(m)) {
    // Rendered at the pixel size it is drawn at: copied unscaled, snapped.
    const Vec2 tl = m.apply({left, top}), br = m.apply({left + tw, top - th});
    SDL_Rect dst{static_cast<int>(std::lround(tl.x)), static_cast<int>(std::lround(tl.y)),
                 static_cast<int>(std::lround(br.x - tl.x)), static_cast<int>(std::lround(br.y - tl.y))};
    if (std::abs(dst.w - t->width) <= 1 && std::abs(dst.h - t->height) <= 1) {
      dst.w = t->width;
      dst.h = t->height;
    }
    if (dst.w > 0 && dst.h > 0) copy(t->texture.get(), nullptr, dst, colour, true);
    return;
  }
  addShape(t->texture.get(), shape_, m, colour);
}

}  // namespace rt::render_detail
