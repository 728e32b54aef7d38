#include <algorithm>
#include <memory>
#include <mutex>
#include <cmath>
#include <filesystem>

#include "platform/render/caches.h"
#include "platform/drawing_libraries/drawing_libraries.h"
#include "platform/render/pixel_draw.h"
#include "platform/render/texture_size.h"
#include "platform/threads/threads.h"

namespace rt::render_detail {

namespace {
// Textures of texts held, at most about this many bytes: past it the least
// recently drawn go back to their packed pixels.
constexpr std::size_t kTextBudget = std::size_t(8) << 20;
// A text not drawn for 10 s is forgotten.
constexpr std::uint64_t kTextIdleFrames = 600;
// A text's texture not drawn for a second and a half is let go; the text
// rests packed.
constexpr std::uint64_t kTextTextureIdleFrames = 90;
// The largest size a text is rendered at on its way (texts are drawn at 400
// pixels at most).
constexpr int kMaxPassingPixels = 400;

bool exists(const std::string& f) {
  // The error_code overload makes a failed lookup count as "not there" instead of throwing.
  std::error_code ec;
  return !f.empty() && std::filesystem::is_regular_file(f, ec);
}

Uint8 byte(float v) {
  // Clamping first keeps the result within 0 to 255; 0.5 becomes 127.5 and rounds to 128.
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<Uint8>(std::lround(v * 255));
}

void appendNumber(std::string& key, long v) {
  // The separator keeps neighbouring numbers apart: 1 then 23 would otherwise give the same key as
  // 12 then 3.
  key += std::to_string(v);
  key += '\x1f';
}

// Stamps `outline` around the text in a ring of `radius` pixels, then the
// text on top, into a new surface `radius` pixels larger on every side. The
// new surface starts as the outline colour at zero alpha so that blended
// edges keep that colour instead of darkening towards black.
SDL_Surface* withOutline(SDL_Surface* text, SDL_Surface* outline, int radius, SDL_Color oc) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, text->w + 2 * radius, text->h + 2 * radius,
                                                    32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, oc.r, oc.g, oc.b, 0));
  // With blending, the clear pixels of one stamp leave the earlier stamps visible instead of
  // erasing them.
  SDL_SetSurfaceBlendMode(outline, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
  // Larger rings need more stamps to stay closed: radius 1 gives the minimum of 8, radius 3 gives
  // 12, one every 30 degrees.
  const int steps = std::max(8, radius * 4);
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * 3.14159265358979 * i / steps;
    // Adding radius keeps offsets between 0 and 2 * radius, inside the enlarged surface. The
    // rectangle is rebuilt per stamp because SDL_BlitSurface writes the clipped result back into
    // it.
    SDL_Rect at{radius + static_cast<int>(std::lround(std::cos(a) * radius)),
                radius + static_cast<int>(std::lround(std::sin(a) * radius)), 0, 0};
    SDL_BlitSurface(outline, nullptr, out, &at);
  }
  SDL_Rect at{radius, radius, 0, 0};
  SDL_BlitSurface(text, nullptr, out, &at);
  return out;
}
}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, const std::string& fontFile, Log& log)
    : renderer_(renderer), log_(log) {
  if (!fontFile.empty()) {
    if (exists(fontFile)) {
      boldFile_ = regularFile_ = fontFile;
      // A bold file with a regular sibling serves texts that are not bold.
      const std::string::size_type at = fontFile.rfind("-Bold.");
      if (at != std::string::npos) {
        std::string regular = fontFile;
        regular.replace(at, 6, "-Regular.");
        if (exists(regular)) regularFile_ = regular;
      }
      // The files' bytes, read once (the same file when there is no bold
      // one): both threads open their fonts on them. A file that cannot be
      // read leaves no bytes, and its fonts report that they cannot be
      // opened.
      for (const std::string& file : {boldFile_, regularFile_})
        if (!fontBytes_.count(file)) fontBytes_.emplace(file, readText(file).value_or(std::string()));
      return;
    }
    log_.warning("font file '" + fontFile + "' not found; texts are not drawn");
    return;
  }
  log_.warning("no font given; texts are not drawn");
}

TextCache::~TextCache() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  clear();
}

std::mutex& TextCache::fontOpening() {
  static std::mutex m;
  return m;
}

TTF_Font* TextCache::font(std::map<std::string, FontSlot>& fonts, bool bold, int pixelSize) {
  const std::string& file = bold ? boldFile_ : regularFile_;
  if (file.empty()) return nullptr;
  auto it = fonts.find(file);
  if (it == fonts.end()) {
    const auto bytes = fontBytes_.find(file);  // read when the cache was made
    if (bytes == fontBytes_.end()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->second.data(), static_cast<int>(bytes->second.size()));
    TTF_Font* f = nullptr;
    {
      // SDL_ttf's one FreeType library opens one font at a time.
      std::lock_guard lock(fontOpening());
      f = rw ? libs::fonts().OpenFontRW(rw, 1, pixelSize) : nullptr;
    }
    if (!f) {
      std::lock_guard lock(mutex_);
      failures_.push_back("font '" + file + "' cannot be opened: " + TTF_GetError());
      return nullptr;
    }
    it = fonts.emplace(file, FontSlot{f, pixelSize}).first;
  }
  // One font at any size: a text that a tween scales asks for a new size
  // every frame, and each font opened would hold its own tables and glyphs.
  FontSlot& slot = it->second;
  if (slot.size != pixelSize) {
    if (libs::fonts().SetFontSize(slot.font, pixelSize) != 0) return nullptr;
    slot.size = pixelSize;
  }
  return slot.font;
}

void TextCache::closeFonts(std::map<std::string, FontSlot>& fonts) {
  std::lock_guard lock(fontOpening());
  for (auto& [file, slot] : fonts) libs::fonts().CloseFont(slot.font);
  fonts.clear();
}

TextCache::Look TextCache::lookOf(const Text& text, const TextBox& box) {
  Look l;
  l.text = text.text;
  l.box = box;
  l.align = text.align;
  l.bold = text.bold;
  l.outlined = text.outline.a > 0;
  if (l.outlined) {
    l.ink = {byte(text.color.r), byte(text.color.g), byte(text.color.b), 255};
    l.outline = {byte(text.outline.r), byte(text.outline.g), byte(text.outline.b), byte(text.outline.a)};
  }
  l.key = l.text;
  l.key += '\x1e';
  for (int v : {box.pixelSize, box.minPixelSize, box.width, box.height}) appendNumber(l.key, v);
  appendNumber(l.key, static_cast<int>(l.align));
  appendNumber(l.key, l.bold);
  if (l.outlined)
    for (Uint8 c : {l.ink.r, l.ink.g, l.ink.b, l.outline.r, l.outline.g, l.outline.b, l.outline.a})
      appendNumber(l.key, c);
  return l;
}

SDL_Surface* TextCache::render(std::map<std::string, FontSlot>& fonts, const Look& look, int* margin) {
  *margin = 0;
  TTF_Font* f = font(fonts, look.bold, look.box.pixelSize);
  if (!f) return nullptr;
  // The size at which the text fits the box; SDL_ttf breaks its lines at
  // that size as the fitting did (text_fit.h follows SDL_ttf's rule).
  FittedText fitted;
  {
    TtfMeasurer measurer(f, &fonts.find(look.bold ? boldFile_ : regularFile_)->second.size);
    fitted = fitText(look.text, look.box, measurer);
  }
  if (fitted.pixelSize < 1 || !font(fonts, look.bold, fitted.pixelSize)) return nullptr;
  libs::fonts().SetFontWrappedAlign(f, look.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                                : look.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                                 : TTF_WRAPPED_ALIGN_CENTER);
  const SDL_Color white{255, 255, 255, 255};
  const Uint32 wrap = static_cast<Uint32>(std::max(look.box.width, 0));
  SDL_Surface* surface = libs::fonts().RenderUTF8_Blended_Wrapped(f, look.text.c_str(), look.outlined ? look.ink : white, wrap);
  if (!surface) return nullptr;  // nothing to draw (only spaces) or a bad UTF-8 string
  if (look.outlined) {
    const SDL_Color oc{look.outline.r, look.outline.g, look.outline.b, 255};
    SDL_Surface* ring = libs::fonts().RenderUTF8_Blended_Wrapped(f, look.text.c_str(), oc, wrap);
    if (ring) {
      SDL_SetSurfaceAlphaMod(ring, look.outline.a);
      const int radius = outlineRadius(fitted.pixelSize);
      SDL_Surface* both = withOutline(surface, ring, radius, oc);
      SDL_FreeSurface(ring);
      if (both) {
        SDL_FreeSurface(surface);
        surface = both;
        *margin = radius;
      }
    }
  }
  return surface;
}

const CachedTexture* TextCache::texture(const Text& text, const TextBox& box, std::uint64_t frame) {
  const int pixelSize = box.pixelSize;
  if (text.text.empty() || pixelSize < 1) return nullptr;
  Seen& seen = seen_[&text];
  const bool changing = seen.frame != 0 && seen.frame + 1 >= frame && seen.pixelSize != pixelSize;
  seen = {pixelSize, frame};
  if (changing) {
    const int size = std::max(pixelSize, textureWidthFor(static_cast<float>(pixelSize), kMaxPassingPixels));
    if (size != pixelSize) {
      auto scaled = [&](int v) {
        return v > 0 ? std::max(1, static_cast<int>(std::lround(static_cast<double>(v) * size / pixelSize))) : 0;
      };
      return rendered(text, {size, scaled(box.minPixelSize), scaled(box.width), scaled(box.height)}, frame);
    }
  }
  return rendered(text, box, frame);
}

CachedTexture* TextCache::use(CachedTexture& entry, std::uint64_t frame) {
  entry.lastFrame = frame;
  if (!entry.texture && entry.packed) {
    entry.texture.reset(textureFromPacked(renderer_, *entry.packed));
    if (!entry.texture) return nullptr;
    SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
    held_ += entry.bytes();
  }
  return entry.texture ? &entry : nullptr;
}

void TextCache::keep(std::string key, CachedTexture entry) {
  if (auto old = textures_.find(key); old != textures_.end()) {
    held_ -= old->second.textureBytes();
    packedHeld_ -= old->second.packedBytes();
  }
  held_ += entry.textureBytes();
  packedHeld_ += entry.packedBytes();
  textures_.insert_or_assign(std::move(key), std::move(entry));
}

void TextCache::takeFinished(std::uint64_t frame) {
  std::vector<std::shared_ptr<Job>> finished;
  std::vector<std::string> failures;
  {
    std::lock_guard lock(mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (it->second->done) {
        finished.push_back(std::move(it->second));
        it = jobs_.erase(it);
      } else {
        ++it;
      }
    }
    failures.swap(failures_);
  }
  for (const std::string& f : failures) log_.warnOnce("font:" + f, f);
  for (auto& job : finished) {
    if (!job->entry.packed) continue;  // nothing to draw: rendered again when drawn, and empty again
    job->entry.lastFrame = frame;
    keep(job->look.key, std::move(job->entry));
  }
}

bool TextCache::ready(const Text& text, const TextBox& box, std::uint64_t frame) {
  if (text.text.empty() || box.pixelSize < 1 || !hasFont()) return true;
  Look look = lookOf(text, box);
  if (auto it = textures_.find(look.key); it != textures_.end()) {
    it->second.lastFrame = frame;
    return true;
  }
#ifdef __EMSCRIPTEN__
  return true;  // no threads in the browser: the first draw renders it
#else
  std::lock_guard lock(mutex_);
  if (auto j = jobs_.find(look.key); j != jobs_.end()) return false;
  if (!worker_.joinable()) worker_ = startThread([this] { workerLoop(); });
  if (!worker_.joinable()) return true;  // no text thread: the first draw renders it, as in the browser
  auto job = std::make_shared<Job>();
  job->look = std::move(look);
  jobs_[job->look.key] = job;
  queue_.push_back(std::move(job));
  wake_.notify_one();
  return false;
#endif
}

bool TextCache::waitForWorker(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  auto anyDone = [&] {
    for (const auto& [key, job] : jobs_)
      if (job->done) return true;
    return false;
  };
  if (jobs_.empty()) return false;
  return done_.wait_until(lock, deadline, anyDone);
}

void TextCache::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    int margin = 0;
    if (SDL_Surface* surface = render(workerFonts_, job->look, &margin)) {
      CachedTexture& e = job->entry;
      e.width = e.heldWidth = surface->w;
      e.height = e.heldHeight = surface->h;
      e.margin = margin;
      e.pixelSize = job->look.box.pixelSize;
      e.packed = packPixels(surface);
      SDL_FreeSurface(surface);
    }
    lock.lock();
    job->done = true;
    done_.notify_all();
  }
  lock.unlock();
  closeFonts(workerFonts_);
}

const CachedTexture* TextCache::rendered(const Text& text, const TextBox& box, std::uint64_t frame) {
  takeFinished(frame);
  Look look = lookOf(text, box);
  if (auto it = textures_.find(look.key); it != textures_.end()) {
    if (CachedTexture* t = use(it->second, frame)) return t;
    held_ -= it->second.textureBytes();
    packedHeld_ -= it->second.packedBytes();
    textures_.erase(it);  // rendered again below
  }
  // On its way on the text thread: taken when it comes.
  {
    std::unique_lock lock(mutex_);
    if (auto j = jobs_.find(look.key); j != jobs_.end()) {
      std::shared_ptr<Job> job = j->second;
      done_.wait(lock, [&] { return job->done; });
      lock.unlock();
      takeFinished(frame);
      if (auto it = textures_.find(look.key); it != textures_.end()) return use(it->second, frame);
    }
  }
  int margin = 0;
  SDL_Surface* surface = render(fonts_, look, &margin);
  {
    std::vector<std::string> failures;
    {
      std::lock_guard lock(mutex_);
      failures.swap(failures_);
    }
    for (const std::string& f : failures) log_.warnOnce("font:" + f, f);
  }
  if (!surface) return nullptr;
  CachedTexture entry;
  entry.texture.reset(textureFrom(renderer_, surface));
  entry.width = entry.heldWidth = surface->w;
  entry.height = entry.heldHeight = surface->h;
  entry.margin = margin;
  entry.pixelSize = box.pixelSize;
  entry.lastFrame = frame;
  if (entry.texture) entry.packed = packPixels(surface);
  SDL_FreeSurface(surface);
  if (!entry.texture) return nullptr;
  SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
  keep(look.key, std::move(entry));
  return &textures_.find(look.key)->second;
}

void TextCache::endFrame(std::uint64_t frame) {
  takeFinished(frame);
  if (frame % 600 == 0) std::erase_if(seen_, [&](const auto& e) { return e.second.frame + 2 < frame; });
  auto forget = [&](std::map<std::string, CachedTexture>::iterator it) {
    held_ -= it->second.textureBytes();
    packedHeld_ -= it->second.packedBytes();
    return textures_.erase(it);
  };
  for (auto it = textures_.begin(); it != textures_.end();) {
    CachedTexture& t = it->second;
    const std::uint64_t idle = frame - std::min(frame, t.lastFrame);
    if (idle > kTextIdleFrames) {
      it = forget(it);
      continue;
    }
    if (t.texture && t.packed && idle > kTextTextureIdleFrames) {
      held_ -= t.bytes();
      t.texture.reset();
    }
    ++it;
  }
  // Over the bound: the least recently drawn (not in this frame) rest, or
  // are forgotten when they have no packed pixels.
  while (held_ > kTextBudget) {
    auto oldest = textures_.end();
    for (auto it = textures_.begin(); it != textures_.end(); ++it)
      if (it->second.texture && it->second.lastFrame < frame &&
          (oldest == textures_.end() || it->second.lastFrame < oldest->second.lastFrame))
        oldest = it;
    if (oldest == textures_.end()) break;
    if (oldest->second.packed) {
      held_ -= oldest->second.bytes();
      oldest->second.texture.reset();
    } else {
      forget(oldest);
    }
  }
}

void TextCache::clear() {
  textures_.clear();
  seen_.clear();
  held_ = packedHeld_ = 0;
  closeFonts(fonts_);
}

}  // namespace rt::render_detail
