// The still scenery: the leading objects of a frame that draw as they did
// in the frames before (a running hash of what each one and those before
// it draw tells), composed once into a layer (a texture, or a copy of the
// frame's pixels when drawing directly) and copied at the start of each
// frame instead of drawn again; and the last object that covers the whole
// window with an opaque picture, under which nothing is drawn at all.
#include "platform/render/sdl_renderer.h"

#include <algorithm>
#include <cstring>

namespace rt::render_detail {

namespace {

// The still scenery is composed into a layer once it spans this many
// objects: fewer are as cheap to draw as the layer is to copy.
constexpr std::size_t kMinLayerObjects = 3;
// A layer is composed again when the objects that have settled since cover
// this share of the target (or are many).
constexpr float kRecomposeShare = 0.25f;
constexpr std::uint64_t kHashSeed = 0xcbf29ce484222325ull;

std::uint64_t hashBytes(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

template <class T>
std::uint64_t hashValue(std::uint64_t h, const T& v) {
  return hashBytes(h, &v, sizeof v);
}

// Everything about an object that its drawing depends on: where it stands,
// its rectangle, and its enabled pictures and texts.
std::uint64_t hashObject(std::uint64_t h, const Object& o) {
  h = hashValue(h, o.id());
  const Affine m = o.worldMatrix();
  h = hashValue(h, m);
  h = hashValue(h, o.size());
  h = hashValue(h, o.hasRect());
  // A window that clips its descendants clips those drawn after the layer.
  if (const ClipChildren* cc = o.find<ClipChildren>()) h = hashValue(h, cc->enabled());
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (const auto* img = dynamic_cast<const Image*>(c.get())) {
      h = hashBytes(h, img->sprite.name.data(), img->sprite.name.size());
      h = hashValue(h, img->color);
      h = hashValue(h, img->fillAmount);
      h = hashValue(h, img->fillMethod);
      h = hashValue(h, img->keepAspect);
    } else if (const auto* txt = dynamic_cast<const Text*>(c.get())) {
      h = hashBytes(h, txt->text.data(), txt->text.size());
      h = hashValue(h, txt->fontSize);
      h = hashValue(h, txt->minFontSize);
      h = hashValue(h, txt->color);
      h = hashValue(h, txt->align);
      h = hashValue(h, txt->bold);
      h = hashValue(h, txt->outline);
    }
    h = hashValue(h, 0x5eu);  // between components: their order counts
  }
  return h;
}

// A picture whose box lies this many pixels or more beyond the target's
// edges draws none of its pixels.
constexpr int kOffTargetMargin = 2;

// Whether the object draws nothing on a target w x h pixels large: its
// pictures lie within its rectangle, which lies wholly beyond the target's
// edges (a hint hand idling beside a tool waiting off screen). Texts may
// reach out of their rectangle, and are never taken to be off it.
bool offTarget(const Object& o, const Affine& toScreen, int w, int h) {
  if (o.find<Text>()) return false;
  const SDL_Rect box = boxOnScreen(o, toScreen);
  return box.x + box.w + kOffTargetMargin <= 0 || box.y + box.h + kOffTargetMargin <= 0 ||
         box.x >= w + kOffTargetMargin || box.y >= h + kOffTargetMargin;
}

}  // namespace

// The drawn objects in draw order, and a running hash of what each one
// and those before it draw; the leading objects that draw as in the
// frame before (up to the first pressed button, whose look the hash does
// not hold) are the still scenery. Windows that clip their descendants may
// be in it: the pass after the layer takes up their clips (replayClips).
std::size_t SdlRenderer::listDrawn(World& world) {
  order_.clear();
  hashes_.clear();
  areas_.clear();
  std::uint64_t h = hashBytes(kHashSeed, &toScreen_, sizeof toScreen_);
  std::size_t layerable = 0;
  bool open = true;
  forEachDrawn(world, [&](Object& o) {
    if (o.isDestroyPending()) return;
    order_.push_back(&o);
    // What an object off the target does changes no pixel: it counts as
    // one that holds still while it stays off.
    h = offTarget(o, toScreen_, outW_, outH_) ? hashValue(hashValue(h, o.id()), 0x0ffu) : hashObject(h, o);
    hashes_.push_back(h);
    areas_.push_back(drawnArea(o, toScreen_));
    if (!open) return;
    const Button* b = o.find<Button>();
    if (b && b->pressed()) open = false;
    else layerable = order_.size();
  });
  return layerable;
}

// The last object covering the whole drawable with an opaque picture, as
// a plain copy, hides everything before it: that is neither drawn nor
// composed (and its pictures rest).
bool SdlRenderer::coversAll(std::size_t index) {
  const Object& o = *order_[index];
  const Image* img = nullptr;
  SDL_Rect box{}, part{};
  if (!mayCoverAll(o, toScreen_, &img, &box, &part)) return false;
  if (completeFrame_) {
    // A complete frame draws every straight picture as a plain copy of
    // its exact size: that picture is waited for first, and tells.
    // Meanwhile no worker starts on a picture drawn only under it.
    setAsideUnder(index);
    if (!pictures_->exact(img->sprite.name, box.w, frame_, true, true, part)) return false;
  } else {
    // Drawn at this size in the frame before: a plain copy now too.
    const auto seen = drawnSizes_.find(o.id());
    if (seen == drawnSizes_.end() || seen->second.width != box.w || seen->second.height != box.h ||
        seen->second.frame + 1 < frame_)
      return false;
  }
  return pictures_->coversOpaque(img->sprite.name, box.w, part);
}

std::size_t SdlRenderer::hiddenUnder() {
  std::size_t hidden = 0;
  for (std::size_t i = order_.size(); i-- > 1;) {
    if (coversAll(i)) {
      hidden = i;
      break;
    }
    pictures_->giveBack();
  }
  // What only the hidden objects draw is not rasterised for this frame.
  pictures_->dropSetAside();
  return hidden;
}

std::size_t SdlRenderer::drawStillScenery(std::size_t hidden, std::size_t layerable) {
  const std::size_t settled = settledObjects(layerable);
  const bool layerValid = snapshotValid(layerCount_, layerHash_, layerable);
  bool useLayer = layerValid && !layerOutgrown(settled);
  if (direct_) keepBase(layerValid && !useLayer, layerable);
  if (!useLayer) layerCount_ = 0;
  // Drawing directly, the still scenery is drawn into the frame and its
  // pixels kept; otherwise it is drawn into a texture, copied below. A base
  // that still shows its objects is the start of both.
  const std::size_t from = direct_ && baseCount_ > hidden ? baseCount_ : 0;
  bool composedInFrame = false;
  if (!useLayer && settled >= kMinLayerObjects && hidden < settled && from < settled &&
      (direct_ || layerTexture())) {
    useLayer = composeLayer(hidden, settled, from);
    composedInFrame = direct_;
  }
  SDL_SetRenderTarget(renderer_.get(), target());
  return startFromLayer(hidden, useLayer, composedInFrame, settled, from);
}

bool SdlRenderer::snapshotValid(std::size_t count, std::uint64_t hash, std::size_t layerable) const {
  return count > 0 && count <= layerable && hashes_[count - 1] == hash;
}

// Drawing directly, the layer composed before becomes the base when it is
// outgrown while it still shows its objects (and spans more of them than
// the base): the new layer is composed on it, and when something in the new
// layer changes, frames start from the base rather than from nothing (the
// dimmed room under a popup whose pieces are laid one by one). The base
// goes once what it shows changes.
void SdlRenderer::keepBase(bool layerOutgrownValid, std::size_t layerable) {
  if (baseCount_ > 0 && (!snapshotValid(baseCount_, baseHash_, layerable) ||
                         basePixels_.size() != static_cast<std::size_t>(outW_) * outH_))
    baseCount_ = 0;
  if (!layerOutgrownValid || layerCount_ <= baseCount_ ||
      layerPixels_.size() != static_cast<std::size_t>(outW_) * outH_)
    return;
  basePixels_.swap(layerPixels_);
  baseCount_ = layerCount_;
  baseHash_ = layerHash_;
}

// How many leading objects have held still through the last frames (the
// fewest still objects among them): a layer is composed only from those,
// not at every pause of something that moves now and then.
std::size_t SdlRenderer::settledObjects(std::size_t layerable) {
  std::size_t still = 0;
  while (still < layerable && still < previousHashes_.size() && hashes_[still] == previousHashes_[still]) ++still;
  recentStill_[frame_ % kLayerAfterStillFrames] = still;
  std::size_t settled = still;
  for (std::size_t n : recentStill_) settled = std::min(settled, n);
  return settled;
}

// Whether the layer covers much less than holds still now: it is composed
// again then.
bool SdlRenderer::layerOutgrown(std::size_t settled) const {
  if (settled <= layerCount_) return false;
  float gained = 0;
  for (std::size_t i = layerCount_; i < settled; ++i) gained += areas_[i];
  return settled >= layerCount_ + 4 * kMinLayerObjects || gained >= kRecomposeShare * outW_ * outH_;
}

// Composes the still scenery (the objects from `hidden` to `settled`) into
// the layer: into the frame itself when drawing directly, its pixels kept,
// else into the layer's texture; on the base, when `from` (its objects) is
// not 0. The layer is kept when every picture in it was drawn at its own
// size; true then.
bool SdlRenderer::composeLayer(std::size_t hidden, std::size_t settled, std::size_t from) {
  SDL_Renderer* r = renderer_.get();
  if (!direct_) SDL_SetRenderTarget(r, layer_.get());
  restartPass();
  if (from > 0) {
    copyBase();
    replayClips(hidden, from);
  } else {
    clearCanvas(hidden > 0 && hidden < settled);
  }
  provisional_ = false;
  for (std::size_t i = std::max(hidden, from); i < settled; ++i) drawOne(*order_[i]);
  flush();
  bool kept = false;
  if (!provisional_) {
    layerCount_ = settled;
    layerHash_ = hashes_[settled - 1];
    kept = true;
    if (direct_) {
      SDL_RenderFlush(r);
      layerPixels_.resize(static_cast<std::size_t>(outW_) * outH_);
      for (int y = 0; y < outH_; ++y)
        std::memcpy(&layerPixels_[static_cast<std::size_t>(y) * outW_], framePixels_.row(y),
                    static_cast<std::size_t>(outW_) * 4);
    }
  }
  provisional_ = false;
  return kept;
}

// Starts the frame from the layer (composed into it just now, copied from
// its pixels or from its texture), or from a cleared canvas; returns the
// index of the first object left to draw.
std::size_t SdlRenderer::startFromLayer(std::size_t hidden, bool useLayer, bool composedInFrame,
                                        std::size_t settled, std::size_t from) {
  SDL_Renderer* r = renderer_.get();
  const bool layerShows = useLayer && hidden < layerCount_;
  if (composedInFrame) {
    setClip(&pass_.canvas);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    return settled;
  }
  if (!layerShows && from > 0) {
    copyBase();
    return from;
  }
  if (layerShows && direct_) {
    SDL_RenderFlush(r);
    for (int y = 0; y < outH_; ++y)
      std::memcpy(framePixels_.row(y), &layerPixels_[static_cast<std::size_t>(y) * outW_],
                  static_cast<std::size_t>(outW_) * 4);
    setClip(&pass_.canvas);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    return layerCount_;
  }
  if (layerShows) {
    setClip(nullptr);
    SDL_SetTextureBlendMode(layer_.get(), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(r, layer_.get(), nullptr, nullptr);
    setClip(&pass_.canvas);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    return layerCount_;
  }
  clearCanvas(hidden > 0);
  return hidden;
}

// Drawing directly: the frame starts as the base's pixels.
void SdlRenderer::copyBase() {
  SDL_RenderFlush(renderer_.get());
  for (int y = 0; y < outH_; ++y)
    std::memcpy(framePixels_.row(y), &basePixels_[static_cast<std::size_t>(y) * outW_],
                static_cast<std::size_t>(outW_) * 4);
  setClip(&pass_.canvas);
  SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
}

// The clips of the windows among the objects from `first` to `end`, as
// drawing them would have left them, for the objects drawn after them.
void SdlRenderer::replayClips(std::size_t first, std::size_t end) {
  SDL_Rect clip{};
  for (std::size_t i = first; i < end; ++i) {
    Object& o = *order_[i];
    const ClipChildren* cc = o.find<ClipChildren>();
    if (cc && cc->enabled() && clipOf(o, &clip)) pass_.clips.push_back({&o, boxOnScreen(o, toScreen_)});
  }
}

SDL_Texture* SdlRenderer::layerTexture() {
  if (layer_ && layerW_ == outW_ && layerH_ == outH_) return layer_.get();
  layer_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW_, outH_));
  layerW_ = outW_;
  layerH_ = outH_;
  layerCount_ = 0;
  return layer_.get();
}

}  // namespace rt::render_detail
