#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/render/caches.h"
#include "platform/render/picture_cache_parts.h"
#include "platform/render/picture_store.h"
#include "platform/render/pixel_draw.h"
#include "platform/render/render.h"
#include "platform/render/texture_size.h"

namespace rt::render_detail {

namespace {
// A picture of one colour is held as a square this many pixels wide.
constexpr int kSolidPixels = 4;

bool isValidName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return name.find("..") == std::string::npos;
}

void setLinear(SDL_Texture* t) {
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
}

}  // namespace

PictureCache::PictureCache(SDL_Renderer* renderer, std::string folder, Log& log, int maxTextureSize,
                           Limits limits, const std::string& storeDir)
    : renderer_(renderer), folder_(std::move(folder)), log_(log), maxSize_(maxTextureSize), limits_(limits) {
#ifndef __EMSCRIPTEN__
  // The browser has no workers to read or write it, and no disk to keep it.
  if (!storeDir.empty()) {
    store_ = std::make_unique<PictureStore>(storeDir);
    logStore();
    if (!store_->on()) store_.reset();
  }
#else
  (void)storeDir;
#endif
#if defined(__GLIBC__)
  // Pictures' pixels come and go in blocks of megabytes at every view
  // change, from several threads. glibc would raise its threshold for
  // mapping blocks of their own after the first one is freed and serve the
  // next ones from its heaps, where freed pictures stay part of the
  // process; with a fixed threshold every such block goes back to the
  // system when freed.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
}

void PictureCache::fail(const std::string& name, const std::string& why) {
  log_.warnOnce("picture:" + name,
                "picture '" + name + "' cannot be loaded (" + why + "); drawing a placeholder");
}

const std::string* PictureCache::SvgText::get() {
  std::call_once(once_, [&] {
    if (auto text = readText(file_)) {
      text_ = std::move(*text);
      ok_ = true;
    }
  });
  return ok_ ? &text_ : nullptr;
}

int PictureCache::scan(SpriteCatalog& catalog) {
  int found = 0;
  forEachSvg(folder_, [&](const std::string& name, const std::string& svg) {
    if (const auto facts = pictureFacts(svg)) {
      catalog.sizeToPicture(name, facts->natural);
      known_[name] = *facts;
      ++found;
    }
  });
  return found;
}

bool PictureCache::readList(bool quietWhenMissing) {
  if (folder_.empty()) return false;
  std::string problem;
  list_ = readPictureList(folder_, &problem);
  if (!problem.empty()) log_.warning("the list of picture sizes does not read (" + problem + "): the pictures are read from their files");
  else if (!list_ && !quietWhenMissing) log_.info("no list of picture sizes in " + folder_ + ": the pictures are read from their files");
  return list_.has_value();
}

const PictureCache::Known* PictureCache::knownPicture(const std::string& name) {
  if (const auto k = known_.find(name); k != known_.end()) return &k->second;
  if (!list_) return nullptr;
  const std::string file = (std::filesystem::path(folder_) / (name + ".svg")).string();
  const auto listed = list_->pictures.find(name);
  if (listed != list_->pictures.end() && listedIsCurrent(*list_, listed->second, file))
    return &(known_[name] = listed->second.facts);
  if (unlisted_.insert(name).second)
    log_.info("picture '" + name + "' " + (listed == list_->pictures.end() ? "is not in" : "has changed since") +
              " the list of picture sizes (" + kPictureListFile + "): read from its file");
  return nullptr;
}

// One rectangle of one colour over all of it (a white card or overlay):
// known from the SVG text, without rasterising it, at any size.
void PictureCache::plainFromText(Source& s, const std::optional<std::array<std::uint8_t, 4>>& rgba) {
  if (!rgba) return;
  s.solid = true;
  s.colour = {(*rgba)[0], (*rgba)[1], (*rgba)[2], (*rgba)[3]};
}

PictureCache::Source& PictureCache::source(const std::string& name) {
  auto it = sources_.find(name);
  if (it != sources_.end()) return it->second;
  Source& s = sources_[name];
  // A sprite name is a file stem: anything that could leave the folder is
  // refused rather than opened.
  if (!isValidName(name)) {
    fail(name, "not a picture name");
    return s;
  }
  if (folder_.empty()) {
    fail(name, "no pictures folder is set");
    return s;
  }
  const std::filesystem::path file = std::filesystem::path(folder_) / (name + ".svg");
  // Scanned or listed: known without reading it now.
  if (const Known* k = knownPicture(name)) {
    s.svg = std::make_shared<SvgText>(file.string());
    s.probe = std::make_shared<Probe>();
    s.natural = k->natural;
    s.aspect = s.natural.x / s.natural.y;
    s.croppable = k->croppable;
    s.ok = true;
    plainFromText(s, k->plain);
    return s;
  }
  std::optional<std::string> text = readText(file.string());
  if (!text) {
    fail(name, "no file " + file.filename().string() + " in the pictures folder");
    return s;
  }
  const auto size = svgNativeSize(*text);
  if (!size) {
    fail(name, "the SVG has no width, height or viewBox");
    return s;
  }
  fromText(s, file.string(), std::move(*text), *size);
  return s;
}

void PictureCache::fromText(Source& s, const std::string& file, std::string text, Vec2 size) {
  s.croppable = svgPart(text, 64, 0, 0, 8, 8).has_value();
  plainFromText(s, svgSolidColour(text));
  s.svg = std::make_shared<SvgText>(file, std::move(text));
  s.probe = std::make_shared<Probe>();
  s.aspect = size.x / size.y;
  s.natural = size;
  s.ok = true;
}

std::optional<Vec2> PictureCache::naturalSize(const std::string& name) {
  if (const auto it = sources_.find(name); it != sources_.end())
    return it->second.ok ? std::optional(it->second.natural) : std::nullopt;
  if (!isValidName(name) || folder_.empty()) return std::nullopt;
  if (const Known* k = knownPicture(name)) return k->natural;
  // What source() would read; a picture that cannot be read or has no size
  // is left to it, which names the problem when the picture is drawn.
  const std::string file = (std::filesystem::path(folder_) / (name + ".svg")).string();
  std::optional<std::string> text = readText(file);
  if (!text) return std::nullopt;
  const auto size = svgNativeSize(*text);
  if (!size) return std::nullopt;
  fromText(sources_[name], file, std::move(*text), *size);
  return size;
}

float PictureCache::aspect(const std::string& name) {
  const Source& s = source(name);
  return s.ok ? s.aspect : 0.f;
}

void PictureCache::logStore() {
  if (!store_) return;
  for (auto& m : store_->takeMessages())
    if (m.warning) log_.warning(m.text);
    else log_.info(m.text);
}

PictureCache::~PictureCache() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& [key, job] : jobs_)
    if (job->result.surface) SDL_FreeSurface(job->result.surface);
}

int PictureCache::widthFor(const Source& s, float drawnWidth) const {
  int width = textureWidthFor(drawnWidth, maxSize_);
  // A very tall picture is limited by its height instead.
  if (width / s.aspect > maxSize_) width = std::max(1, static_cast<int>(maxSize_ * s.aspect));
  return width;
}

// A size already rasterised that is at most twice as wide serves too, so
// drawing one picture at many nearby sizes does not rasterise it again.
// Only a texture of the whole picture serves a scaled draw.
std::map<PictureCache::Key, CachedTexture>::iterator PictureCache::served(const std::string& name,
                                                                          int width) {
  for (auto it = textures_.lower_bound({name, width});
       it != textures_.end() && it->first.first == name && it->first.second <= width * 2; ++it)
    if (it->second.whole()) return it;
  return textures_.end();
}

bool PictureCache::makeTexture(CachedTexture& entry, const std::string& name) {
  if (entry.texture) return true;
  if (!entry.packed) return false;
  SDL_Texture* t = textureFromPacked(renderer_, *entry.packed);
  if (!t) {
    log_.warnOnce("picture-texture:" + name, "picture '" + name + "' at " + std::to_string(entry.packed->width) +
                                                 " px has no texture: " + SDL_GetError());
    return false;
  }
  setLinear(t);
  entry.texture.reset(t);
  held_ += entry.bytes();
  ++stats_.texturesMade;
  return true;
}

CachedTexture* PictureCache::use(CachedTexture& entry, const std::string& name, std::uint64_t frame) {
  entry.lastFrame = frame;
  // Being filled on a worker: a draw takes it as soon as it is. (An
  // entry's key is its picture's name and width.)
  if (!entry.texture && !fills_.empty()) finishFill({name, entry.width}, entry, true);
  return makeTexture(entry, name) ? &entry : nullptr;
}

bool PictureCache::startFill(const Key& key, CachedTexture& entry) {
  if (!entry.packed || fills_.count(key)) return fills_.count(key) > 0;
  const PackedPixels& p = *entry.packed;
  LentTexture lent = lendTexture(renderer_, p.width, p.height, p.format);
  if (!lent.texture) return false;
  auto fill = std::make_shared<Fill>();
  fill->packed = entry.packed;
  fill->lent = std::move(lent);
  fills_[key] = fill;
  {
    std::lock_guard lock(mutex_);
    if (!startWorkers()) {  // no worker: unpacked here
      fill->ok = unpackPixels(*fill->packed, fill->lent.pixels, fill->lent.pitch);
      fill->done = true;
      return true;
    }
    fillQueue_.push_back(std::move(fill));
  }
  wake_.notify_one();
  return true;
}

bool PictureCache::finishFill(const Key& key, CachedTexture& entry, bool wait) {
  const auto it = fills_.find(key);
  if (it == fills_.end()) return false;
  std::shared_ptr<Fill> fill = it->second;
  {
    std::unique_lock lock(mutex_);
    if (!fill->done) {
      if (!wait) return false;
      done_.wait(lock, [&] { return fill->done; });
    }
  }
  fills_.erase(it);
  SDL_UnlockTexture(fill->lent.texture.get());
  if (!fill->ok || entry.texture) return false;
  setLinear(fill->lent.texture.get());
  entry.texture = std::move(fill->lent.texture);
  held_ += entry.bytes();
  ++stats_.texturesMade;
  return true;
}

void PictureCache::dropFill(const Key& key) {
  const auto it = fills_.find(key);
  if (it == fills_.end()) return;
  orphanFills_.push_back(std::move(it->second));
  fills_.erase(it);
}

void PictureCache::rest(CachedTexture& entry) {
  if (!entry.texture) return;
  held_ -= entry.bytes();
  released_.push_back({std::move(entry.texture), entry.bytes()});
}

const CachedTexture* PictureCache::texture(const std::string& name, float drawnWidth,
                                           std::uint64_t frame) {
  Source& s = source(name);
  if (!s.ok) return nullptr;
  const int width = widthFor(s, drawnWidth);
  if (auto it = served(name, width); it != textures_.end()) return use(it->second, name, frame);
  if (s.solid) return storeSolid({name, width}, s, frame);

  // Warmed and not collected yet: take the worker's result, waiting for it
  // when a worker is on it, or rasterise it here when it is still queued.
  {
    std::unique_lock lock(mutex_);
    auto j = jobs_.lower_bound({name, width});
    if (j != jobs_.end() && j->first.first == name && j->first.second <= width * 2) {
      std::shared_ptr<Job> job = j->second;
      const Key key = j->first;
      jobs_.erase(j);
      if (job->state == Job::Queued) {
        unqueue(job);
      } else {
        Raster result = awaitResult(*job, lock);
        return store(key, std::move(result), frame, job->warmed, true);
      }
    }
  }
  return store({name, width}, rasteriseHere(s, width), frame, false, true);
}

const CachedTexture* PictureCache::textureNow(const std::string& name, float drawnWidth,
                                              std::uint64_t frame, bool* standIn) {
  *standIn = false;
  Source& s = source(name);
  if (!s.ok) return nullptr;
  const int width = widthFor(s, drawnWidth);
  if (s.solid || served(name, width) != textures_.end()) return texture(name, drawnWidth, frame);
  // A worker's result that serves it: taken when finished.
  std::optional<Raster> done;
  Key doneKey;
  bool coming = false, doneWarmed = false;
  {
    std::lock_guard lock(mutex_);
    auto j = jobs_.lower_bound({name, width});
    if (j != jobs_.end() && j->first.first == name && j->first.second <= width * 2) {
      coming = true;
      if (j->second->state == Job::Done) {
        done = takeResult(*j->second);
        doneWarmed = j->second->warmed;
        doneKey = j->first;
        jobs_.erase(j);
      }
    }
  }
  if (done) {
    wake_.notify_all();
    return store(doneKey, std::move(*done), frame, doneWarmed, true);
  }
  // The held size nearest above the draw, else the largest below it.
  auto best = textures_.end();
  for (auto it = textures_.lower_bound({name, 0}); it != textures_.end() && it->first.first == name; ++it) {
    if (!it->second.whole()) continue;
    const int w = it->first.second, b = best == textures_.end() ? 0 : best->first.second;
    if (best == textures_.end() || (b < width && w > b) || (w >= width && w < b)) best = it;
  }
  if (best == textures_.end()) {
    // Held at no size: left out of this frame while a worker makes it.
    if (!coming) queueJob({name, width}, s, true);
    *standIn = true;
    return nullptr;
  }
  if (!coming) queueJob({name, width}, s, false);
  *standIn = true;
  return use(best->second, name, frame);
}

CachedTexture* PictureCache::store(const Key& key, Raster result, std::uint64_t frame, bool warmed, bool draw) {
  const std::string& name = key.first;
  SDL_Surface* surface = result.surface;
  if (result.solid) {
    Source& s = sources_[name];
    s.solid = true;
    s.colour = result.colour;
    if (surface) SDL_FreeSurface(surface);
    CachedTexture* t = storeSolid(key, s, frame);
    if (t && warmed) t->warmedFrame = frame;
    return t;
  }
  if (!surface && !result.packed) {
    fail(name, "the SVG cannot be rendered: " + result.error);
    sources_[name].ok = false;
    return nullptr;
  }
  CachedTexture entry;
  entry.opaque = result.opaque;
  if (warmed) entry.warmedFrame = frame;
  entry.lastFrame = frame;
  entry.packed = std::move(result.packed);
  if (surface) {
    entry.width = entry.heldWidth = surface->w;
    entry.height = entry.heldHeight = surface->h;
  } else {
    entry.width = entry.heldWidth = entry.packed->width;
    entry.height = entry.heldHeight = entry.packed->height;
  }
  if (result.part.w > 0) {
    // A part: the picture's own size stays what a draw sees.
    entry.part = result.part;
    entry.width = key.second;
    entry.height = fullHeight(sources_[name].natural, key.second);
  }
  // A surface at hand becomes the texture at once when a draw waits for it,
  // or when it cannot rest packed.
  if (surface && (draw || !entry.packed)) {
    entry.texture.reset(textureFrom(renderer_, surface));
    if (!entry.texture) {
      SDL_FreeSurface(surface);
      log_.warnOnce("picture-texture:" + name, "picture '" + name + "' at " + std::to_string(key.second) +
                                                   " px has no texture: " + SDL_GetError());
      return nullptr;
    }
    setLinear(entry.texture.get());
  }
  if (surface) SDL_FreeSurface(surface);
  if (auto old = textures_.find(key); old != textures_.end()) {
    dropFill(key);
    rest(old->second);
    packedHeld_ -= old->second.packedBytes();
  }
  held_ += entry.textureBytes();
  packedHeld_ += entry.packedBytes();
  auto [pos, inserted] = textures_.insert_or_assign(key, std::move(entry));
  if (draw && !pos->second.texture && !makeTexture(pos->second, name)) return nullptr;
  return &pos->second;
}

CachedTexture* PictureCache::storeSolid(const Key& key, const Source& s, std::uint64_t frame) {
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.lastFrame = frame;
    return &it->second;
  }
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, kSolidPixels, kSolidPixels, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!small) return nullptr;
  SDL_FillRect(small, nullptr, SDL_MapRGBA(small->format, s.colour.r, s.colour.g, s.colour.b, s.colour.a));
  CachedTexture entry;
  entry.texture.reset(textureFrom(renderer_, small));
  SDL_FreeSurface(small);
  if (!entry.texture) return nullptr;
  setLinear(entry.texture.get());
  entry.solid = true;
  entry.opaque = s.colour.a == 255;
  entry.colour = s.colour;
  entry.width = key.second;
  entry.height = std::max(1, static_cast<int>(std::lround(key.second / s.aspect)));
  entry.heldWidth = entry.heldHeight = kSolidPixels;
  entry.lastFrame = frame;
  held_ += entry.bytes();
  return &textures_.insert_or_assign(key, std::move(entry)).first->second;
}

const CachedTexture* PictureCache::exact(const std::string& name, int width, std::uint64_t frame,
                                         bool warmIfMissing, bool wait, SDL_Rect onScreen) {
  Source& s = source(name);
  if (!fitsTexture(s, width)) return nullptr;
  const Key key{name, width};
  const auto it = textures_.find(key);
  // Held for another part than is on screen now: it moved, or the window
  // changed its shape.
  if (it != textures_.end() && !covers(it->second.part, cropFor(s, width, onScreen))) ++s.recrops;
  const SDL_Rect part = s.solid ? SDL_Rect{} : cropFor(s, width, onScreen);
  onScreen_[key] = part;
  if (it != textures_.end() && covers(it->second.part, part)) return use(it->second, name, frame);
  if (s.solid) return storeSolid(key, s, frame);
  const CachedTexture* taken = nullptr;
  if (takeJob(key, s, frame, &taken, wait, part)) return taken;
  if (warmIfMissing) queueJob(key, s, false, part);
  return nullptr;
}

bool PictureCache::ready(const std::string& name, int width, bool exactSize) {
  const Source& s = source(name);
  if (!s.ok || s.solid) return true;
  auto it = exactSize ? textures_.find({name, width}) : served(name, widthFor(s, static_cast<float>(width)));
  if (it == textures_.end()) return false;
  if (exactSize)
    if (auto part = onScreen_.find({name, width}); part != onScreen_.end() && !covers(it->second.part, part->second))
      return false;
  CachedTexture& entry = it->second;
  if (entry.texture) return true;
  entry.lastFrame = std::max(entry.lastFrame, frame_);
  // Filled on a worker where the renderer lends its textures' pixels.
  if (fills_.count(it->first)) return finishFill(it->first, entry, false);
  if (startFill(it->first, entry)) return false;
  if (readyBudget_ == 0) return false;
  readyBudget_ -= std::min(readyBudget_, entry.bytes());
  return makeTexture(entry, name);
}

bool PictureCache::coversOpaque(const std::string& name, int width, SDL_Rect onScreen) {
  const Source& s = source(name);
  if (!s.ok) return false;
  const auto it = textures_.find({name, width});
  if (it == textures_.end()) return false;
  const CachedTexture& t = it->second;
  if (t.solid) return t.colour.a == 255;
  return t.opaque && covers(t.part, cropFor(s, width, onScreen));
}

SDL_Texture* PictureCache::placeholder() {
  if (placeholder_) return placeholder_.get();
  // 8 x 8 checks of 8 pixels, and a question mark of 4-pixel cells on a
  // white card in the middle.
  constexpr int kSize = 64, kCheck = 8, kCell = 4, kCard = 36;
  static const char* kGlyph[] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  const Uint32 magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
  const Uint32 white = SDL_MapRGBA(s->format, 255, 255, 255, 255);
  const Uint32 ink = SDL_MapRGBA(s->format, 20, 20, 20, 255);
  const int card = (kSize - kCard) / 2;
  const int gx = (kSize - 5 * kCell) / 2, gy = (kSize - 7 * kCell) / 2;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Uint32 c = ((x / kCheck + y / kCheck) % 2) ? white : magenta;
      if (x >= card && y >= card && x < card + kCard && y < card + kCard) c = white;
      const int cx = (x - gx) / kCell, cy = (y - gy) / kCell;
      if (x >= gx && y >= gy && cx < 5 && cy < 7 && kGlyph[cy][cx] == '#') c = ink;
      px[y * (s->pitch / 4) + x] = c;
    }
  placeholder_.reset(textureFrom(renderer_, s));
  SDL_FreeSurface(s);
  if (placeholder_) SDL_SetTextureBlendMode(placeholder_.get(), SDL_BLENDMODE_BLEND);
  return placeholder_.get();
}

SDL_Rect partOnScreen(const SDL_Rect& box, int width, int height) {
  const SDL_Rect screen{0, 0, width, height};
  SDL_Rect in;
  if (!SDL_IntersectRect(&box, &screen, &in) || SDL_RectEquals(&in, &box)) return {};
  return {in.x - box.x, in.y - box.y, in.w, in.h};
}

bool clipToHeld(const CachedTexture& t, SDL_Rect& src, SDL_Rect& dst) {
  if (t.whole()) return true;
  SDL_Rect in;
  if (!SDL_IntersectRect(&src, &t.part, &in)) return false;
  // The same share of the destination (one to one for a plain copy).
  const double kx = src.w > 0 ? static_cast<double>(dst.w) / src.w : 1;
  const double ky = src.h > 0 ? static_cast<double>(dst.h) / src.h : 1;
  const int x0 = dst.x + static_cast<int>(std::lround((in.x - src.x) * kx));
  const int y0 = dst.y + static_cast<int>(std::lround((in.y - src.y) * ky));
  const int x1 = dst.x + static_cast<int>(std::lround((in.x + in.w - src.x) * kx));
  const int y1 = dst.y + static_cast<int>(std::lround((in.y + in.h - src.y) * ky));
  dst = {x0, y0, x1 - x0, y1 - y0};
  src = {in.x - t.part.x, in.y - t.part.y, in.w, in.h};
  return dst.w > 0 && dst.h > 0;
}

}  // namespace rt::render_detail
