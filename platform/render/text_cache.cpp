#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render/caches.h"
#include "platform/render/texture_size.h"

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
  std::error_code ec;
  return !f.empty() && std::filesystem::is_regular_file(f, ec);
}

Uint8 byte(float v) {
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<Uint8>(std::lround(v * 255));
}

void appendNumber(std::string& key, long v) {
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
  SDL_SetSurfaceBlendMode(outline, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
  const int steps = std::max(8, radius * 4);
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * 3.14159265358979 * i / steps;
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
      return;
    }
    log_.warning("font file '" + fontFile + "' not found; texts are not drawn");
    return;
  }
  log_.warning("no font given; texts are not drawn");
}

TextCache::~TextCache() { clear(); }

TTF_Font* TextCache::font(bool bold, int pixelSize) {
  const std::string& file = bold ? boldFile_ : regularFile_;
  if (file.empty()) return nullptr;
  auto it = fonts_.find(file);
  if (it == fonts_.end()) {
    auto bytes = fontBytes_.find(file);
    if (bytes == fontBytes_.end()) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      bytes = fontBytes_.emplace(file, all.str()).first;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->second.data(), static_cast<int>(bytes->second.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f) {
      log_.warnOnce("font:" + file, "font '" + file + "' cannot be opened: " + TTF_GetError());
      return nullptr;
    }
    it = fonts_.emplace(file, FontSlot{f, pixelSize}).first;
  }
  // One font at any size: a text that a tween scales asks for a new size
  // every frame, and each font opened would hold its own tables and glyphs.
  FontSlot& slot = it->second;
  if (slot.size != pixelSize) {
    if (TTF_SetFontSize(slot.font, pixelSize) != 0) {
      log_.warnOnce("font-size:" + file, "font '" + file + "' cannot be set to " + std::to_string(pixelSize) +
                                             " px: " + TTF_GetError());
      return nullptr;
    }
    slot.size = pixelSize;
  }
  return slot.font;
}

const CachedTexture* TextCache::texture(const Text& text, int pixelSize, int wrapWidth,
                                        std::uint64_t frame) {
  if (text.text.empty() || pixelSize < 1) return nullptr;
  Seen& seen = seen_[&text];
  const bool changing = seen.frame != 0 && seen.frame + 1 >= frame && seen.pixelSize != pixelSize;
  seen = {pixelSize, frame};
  if (changing) {
    const int size = std::max(pixelSize, textureWidthFor(static_cast<float>(pixelSize), kMaxPassingPixels));
    if (size != pixelSize) {
      const int wrap = wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(
                                                      static_cast<double>(wrapWidth) * size / pixelSize)))
                                     : 0;
      return rendered(text, size, wrap, frame);
    }
  }
  return rendered(text, pixelSize, wrapWidth, frame);
}

const CachedTexture* TextCache::rendered(const Text& text, int pixelSize, int wrapWidth,
                                         std::uint64_t frame) {
  const bool outlined = text.outline.a > 0;
  std::string key = text.text;
  key += '\x1e';
  appendNumber(key, pixelSize);
  appendNumber(key, wrapWidth);
  appendNumber(key, static_cast<int>(text.align));
  appendNumber(key, text.bold);
  if (outlined) {
    for (float c : {text.color.r, text.color.g, text.color.b, text.outline.r, text.outline.g,
                    text.outline.b, text.outline.a})
      appendNumber(key, byte(c));
  }
  auto it = textures_.find(key);
  if (it != textures_.end()) {
    CachedTexture& entry = it->second;
    entry.lastFrame = frame;
    if (!entry.texture && entry.packed) {
      entry.texture.reset(textureFromPacked(renderer_, *entry.packed));
      if (entry.texture) {
        SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
        held_ += entry.bytes();
      }
    }
    if (entry.texture) return &entry;
    packedHeld_ -= entry.packedBytes();
    textures_.erase(it);  // rendered again below
  }

  TTF_Font* f = font(text.bold, pixelSize);
  if (!f) return nullptr;
  TTF_SetFontWrappedAlign(f, text.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                             : text.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
  const SDL_Color white{255, 255, 255, 255};
  const SDL_Color ink = outlined ? SDL_Color{byte(text.color.r), byte(text.color.g), byte(text.color.b), 255}
                                 : white;
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(f, text.text.c_str(), ink,
                                                        static_cast<Uint32>(std::max(wrapWidth, 0)));
  if (!surface) return nullptr;  // nothing to draw (only spaces) or a bad UTF-8 string
  int margin = 0;
  if (outlined) {
    const SDL_Color oc{byte(text.outline.r), byte(text.outline.g), byte(text.outline.b), 255};
    SDL_Surface* ring = TTF_RenderUTF8_Blended_Wrapped(f, text.text.c_str(), oc,
                                                       static_cast<Uint32>(std::max(wrapWidth, 0)));
    if (ring) {
      SDL_SetSurfaceAlphaMod(ring, byte(text.outline.a));
      margin = std::max(1, static_cast<int>(std::lround(pixelSize * 0.07)));
      SDL_Surface* both = withOutline(surface, ring, margin, oc);
      SDL_FreeSurface(ring);
      if (both) {
        SDL_FreeSurface(surface);
        surface = both;
      } else {
        margin = 0;
      }
    }
  }
  CachedTexture entry;
  entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface));
  entry.width = entry.heldWidth = surface->w;
  entry.height = entry.heldHeight = surface->h;
  entry.margin = margin;
  entry.pixelSize = pixelSize;
  entry.lastFrame = frame;
  if (entry.texture) entry.packed = packPixels(surface);
  SDL_FreeSurface(surface);
  if (!entry.texture) return nullptr;
  SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
  held_ += entry.bytes();
  packedHeld_ += entry.packedBytes();
  auto [pos, inserted] = textures_.insert_or_assign(std::move(key), std::move(entry));
  return &pos->second;
}

void TextCache::endFrame(std::uint64_t frame) {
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
  for (auto& [file, slot] : fonts_) TTF_CloseFont(slot.font);
  fonts_.clear();
}

}  // namespace rt::render_detail
