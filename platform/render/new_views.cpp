// A new view's pictures: rasterised on the workers when the view arrives,
// the frame before held on screen until those it shows at once are ready,
// what a headless run will need looked for ahead of the frames it draws,
// and the pictures hidden under one that covers the whole window set aside.
#include "platform/render/sdl_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace rt::render_detail {

namespace {

// Headless, finished pictures are taken one at a time until this far into
// a frame (taking a large one, a room's background, costs a few
// milliseconds of fresh memory on its own), and after as many frames
// without a moment for it, one all the same.
constexpr std::chrono::microseconds kHeadlessTakeTime{1500};
constexpr std::uint64_t kMaxFramesWithoutCollect = 30;
// A new view is shown once the pictures it draws at once are rasterised;
// until then, for at most this many frames, the frame before stays up.
constexpr std::uint64_t kMaxHeldFrames = 30;
// Headless, where frames follow each other with only a few milliseconds
// between them, as many while workers are on pictures.
constexpr std::uint64_t kMaxHeldHeadlessFrames = 50;

}  // namespace

// A view's pictures are rasterised when it appears, for every image in it,
// shown or still hidden: those drawn now on the worker threads in parallel,
// those shown later (a tool that comes in, a popup, the photo frame) in the
// background while the view runs, so their first draw finds them ready.
// Each is warmed at the size it is drawn at now, or at its rectangle's size
// on the canvas when that is larger (a popup that grows from nothing).
//
// When a view goes, every view still there is warmed again (most of it is
// held already, so this only marks it wanted) and the textures no view
// wants any more are released: the cache holds what the views on screen
// and the one coming in need, not everything seen since the start.
void SdlRenderer::warmNewViews(World& world, const Affine& toScreen, float scale) {
  std::vector<ObjectId> roots;
  std::vector<Object*> live, fresh;
  for (Object* r : world.roots()) {
    roots.push_back(r->id());
    if (r->isDestroyPending()) continue;
    live.push_back(r);
    if (std::find(knownRoots_.begin(), knownRoots_.end(), r->id()) == knownRoots_.end()) fresh.push_back(r);
  }
  bool gone = false;
  for (ObjectId id : knownRoots_) gone = gone || std::find(roots.begin(), roots.end(), id) == roots.end();
  knownRoots_ = std::move(roots);
  std::vector<Object*> stack;
  // Pictures drawn at once are queued first, so the workers start on them.
  std::vector<Object*> later;
  const bool wasHolding = !needed_.empty();
  for (Object* root : gone ? live : fresh) {
    const bool isFresh = std::find(fresh.begin(), fresh.end(), root) != fresh.end();
    stack.assign(1, root);
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      for (std::size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
      if (isFresh && o->activeInTree()) {
        warmPicture(o, true, toScreen, scale);
      } else {
        later.push_back(o);
      }
    }
  }
  for (Object* o : later) warmPicture(o, false, toScreen, scale);
  if (!wasHolding && !needed_.empty()) holdSince_ = frame_;
  if (gone) pictures_->releaseUntouchedSince(frame_);
}

// One picture of a new view: at the sizes it is drawn at now and once it
// has come in; `shown`: drawn at once, so the view waits for it.
void SdlRenderer::warmPicture(Object* o, bool shown, const Affine& toScreen, float scale) {
  const Image* img = o->find<Image>();
  if (!img || img->sprite.empty()) return;
  const std::string& name = img->sprite.name;
  const float aspect = pictures_->aspect(name);
  if (aspect <= 0) return;
  const Vec2 rect = pictureRect(*o, *img, aspect);
  if (rect.x <= 0 || rect.y <= 0) return;
  const Affine m = toScreen * o->worldMatrix();
  const float now = drawnWidth(m, rect, aspect);
  const float full = std::max(rect.x, rect.y * aspect) * scale;
  // Standing straight, it is drawn as a copy at exactly its size.
  const bool straight = isStraight(m);
  const SDL_Rect box = straight ? snappedBox(m, rect.x, rect.y) : SDL_Rect{};
  const int exactWidth = box.w;
  if (straight) pictures_->warmExact(name, exactWidth, frame_, partOnScreen(box, outW_, outH_));
  if (!straight || full > now * 1.01f) pictures_->warm(name, std::max(now, full), frame_);
  // The size it stands at once a tween has brought it in at full scale.
  const Affine settled = toScreen * settledMatrix(*o);
  if (isStraight(settled)) {
    const SDL_Rect at = snappedBox(settled, rect.x, rect.y);
    if (at.w != exactWidth) pictures_->warmExact(name, at.w, frame_, partOnScreen(at, outW_, outH_));
  }
  if (shown && img->enabled() && img->color.a > 0 && img->fillAmount > 0 && now >= 1)
    needed_.push_back({name, straight ? exactWidth : static_cast<int>(std::ceil(now)), straight});
}

void SdlRenderer::takeFinishedPictures() {
  bool any = false;
  while (std::chrono::steady_clock::now() - frameStart_ < kHeadlessTakeTime ||
         (!any && frame_ - lastCollect_ >= kMaxFramesWithoutCollect)) {
    const std::size_t before = pictures_->warming();
    pictures_->collect(frame_, 1);
    if (pictures_->warming() == before) break;
    any = true;
    lastCollect_ = frame_;
  }
  if (!any && frame_ - lastCollect_ >= kMaxFramesWithoutCollect) lastCollect_ = frame_;
}

// While a new view's first pictures are still being rasterised, the frame
// before stays on screen (for kMaxHeldFrames at most): the view appears a
// few frames later, whole, instead of stalling one frame on all of them.
bool SdlRenderer::holdForNewView() {
  if (needed_.empty() && textsToWarm_.empty()) return false;
  auto pending = [&] {
    std::erase_if(needed_, [&](const Needed& n) { return pictures_->ready(n.name, n.width, n.exact); });
    return !needed_.empty();
  };
  // Headless, a frame that holds the view takes what the workers finished
  // first (a frame that shows it has its drawing to do instead).
  if (headless_ && !completeFrame_ && pending()) takeFinishedPictures();
  // Texts the view shows at once are rendered meanwhile on the text thread.
  std::erase_if(textsToWarm_, [&](ObjectId id) {
    Object* o = world_->findObjectById(id);
    const Text* text = o && !o->isDestroyPending() ? o->find<Text>() : nullptr;
    TextBox box;
    return !text || !textPixels(*o, *text, Affine{}, &box) || texts_->ready(*text, box, frame_);
  });
  // Fresh memory costs a few milliseconds to touch: the still layer's (and
  // its base's) is taken while a view waits, in a frame with the time for
  // it, once frames are drawn one after another (not for a photo taken now
  // and then).
  for (std::vector<std::uint32_t>* pixels : {&layerPixels_, &basePixels_})
    if (direct_ && pixels->empty() && frame_ > 4 && std::chrono::steady_clock::now() - frameStart_ < kHeadlessTakeTime)
      pixels->assign(static_cast<std::size_t>(outW_) * outH_, 0);
  const std::size_t made = pictures_->stats().texturesMade;
  const bool waiting = pending() || !textsToWarm_.empty();
  const std::uint64_t maxHeld =
      headless_ && pictures_->warming() > 0 ? kMaxHeldHeadlessFrames : kMaxHeldFrames;
  // A frame that made the last textures still holds: the view shows from
  // the next, so that no frame both makes them and draws the whole view.
  // A window that has shown nothing yet has no motion for a long frame to
  // break: its first view shows a frame sooner.
  const bool madeTextures = pictures_->stats().texturesMade != made && (drawn_ || headless_);
  if ((waiting || madeTextures) && frame_ - holdSince_ < maxHeld) return true;
  needed_.clear();
  textsToWarm_.clear();
  return false;
}

void SdlRenderer::idle(std::chrono::microseconds upTo) {
  if (!held_ || (needed_.empty() && textsToWarm_.empty())) return;
  const auto deadline = std::chrono::steady_clock::now() + upTo;
  while (std::chrono::steady_clock::now() < deadline) {
    const bool pictures = !needed_.empty() && pictures_->waitForWorker(deadline);
    const bool texts = !textsToWarm_.empty() && texts_->waitForWorker(deadline);
    if (!pictures && !texts) break;
    pictures_->collect(frame_, 0);
    texts_->collect(frame_);
  }
}

bool SdlRenderer::waitWhileHeld(std::chrono::steady_clock::time_point until) {
  if (headless_ || !held_ || (needed_.empty() && textsToWarm_.empty())) return false;
  while (std::chrono::steady_clock::now() < until) {
    const bool pictures = pictures_->waitForWorker(until);
    const bool texts = texts_->waitForWorker(until);
    if (!pictures && !texts) return true;
    pictures_->collect(frame_, 0);
    texts_->collect(frame_);
  }
  return false;
}

void SdlRenderer::presentHeld() {
  SDL_Renderer* r = renderer_.get();
  if (target()) {
    SDL_SetRenderTarget(r, nullptr);
    if (drawn_) {
      SDL_RenderCopy(r, target(), nullptr, nullptr);
    } else {
      SDL_SetRenderDrawColor(r, kBarColour.r, kBarColour.g, kBarColour.b, kBarColour.a);
      SDL_RenderClear(r);
    }
  }
  // Headless, the target keeps the frame before as it is; so does an
  // offscreen one, shown again.
  if (target() || !headless_) SDL_RenderPresent(r);
  if (offscreen_) showInWindow();
  held_ = true;
  pictures_->endFrame(frame_);
  texts_->endFrame(frame_);
}

void SdlRenderer::drawHeldFrame() {
  if (!held_ && !provisional_) return;
  needed_.clear();
  textsToWarm_.clear();  // a draw waits for a text on the text thread
  completeFrame_ = true;
  render(*world_);
  completeFrame_ = false;
}

// Whether an object may hide everything drawn before it: a straight
// picture, fully opaque in its colour, not clipped or pressed, whose
// snapped box covers the whole drawable (whether its pixels are all opaque
// is known only once it is rasterised). `box` and `part`: its box and the
// part of it on screen.
bool SdlRenderer::mayCoverAll(const Object& o, const Affine& toScreen, const Image** image, SDL_Rect* box,
                              SDL_Rect* part) {
  const Image* img = o.find<Image>();
  if (!img || !img->enabled() || img->sprite.empty() || img->color.a < 1 || img->fillAmount < 1 || !bleeds(o))
    return false;
  for (const Object* a = &o; a; a = a->parent()) {
    const ClipChildren* cc = a->find<ClipChildren>();
    const Button* b = a->find<Button>();
    if ((a != &o && cc && cc->enabled()) || (b && b->pressed())) return false;
  }
  const float aspect = pictures_->aspect(img->sprite.name);
  const Affine m = toScreen * o.worldMatrix();
  if (aspect <= 0 || !isStraight(m)) return false;
  const Vec2 rect = pictureRect(o, *img, aspect);
  *box = snappedBox(m, rect.x, rect.y);
  if (box->x > 0 || box->y > 0 || box->x + box->w < outW_ || box->y + box->h < outH_) return false;
  *part = partOnScreen(*box, outW_, outH_);
  *image = img;
  return true;
}

void SdlRenderer::lookAhead(World& world) {
  if (!headless_) return;
  // Each root (a view, mostly) is looked through once, when it is new.
  std::vector<const Object*> fresh;
  std::vector<ObjectId> roots;
  for (const Object* root : world.roots()) {
    if (root->isDestroyPending()) continue;
    roots.push_back(root->id());
    if (!std::binary_search(lookedAheadRoots_.begin(), lookedAheadRoots_.end(), root->id())) fresh.push_back(root);
  }
  std::sort(roots.begin(), roots.end());
  lookedAheadRoots_ = std::move(roots);
  if (fresh.empty()) return;
  // The transform render() would draw through, from a camera of our own:
  // the world's is not touched between drawn frames.
  Camera camera;
  camera.setViewport(outW_, outH_);
  const Affine toScreen = worldToDrawable(camera);
  // A picture that would cover the whole window once shown (a room as it
  // looks when the patient is cured, under a photo) is rasterised by the
  // time it shows. What shows from the start is drawn as it comes.
  std::function<void(const Object&)> visit = [&](const Object& o) {
    if (o.isDestroyPending()) return;
    const Image* img = nullptr;
    SDL_Rect box{}, part{};
    if (!o.activeInTree() && mayCoverAll(o, toScreen, &img, &box, &part))
      pictures_->warmExact(img->sprite.name, box.w, frame_, part);
    for (const Object* c : o.children()) visit(*c);
  };
  for (const Object* root : fresh) visit(*root);
}

void SdlRenderer::setAsideUnder(std::size_t i) {
  auto names = [&](std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    for (std::size_t j = from; j < to; ++j)
      for (const auto& c : order_[j]->components())
        if (const auto* img = dynamic_cast<const Image*>(c.get()); img && !img->sprite.empty())
          out.push_back(img->sprite.name);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  const std::vector<std::string> under = names(0, i), over = names(i, order_.size());
  std::vector<std::string> only;
  std::set_difference(under.begin(), under.end(), over.begin(), over.end(), std::back_inserter(only));
  pictures_->setAside(only);
}

}  // namespace rt::render_detail
