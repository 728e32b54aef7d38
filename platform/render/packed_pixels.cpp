// Pixels kept packed with LZ4 between the frames that draw them, and the
// textures made from them again. Flat vector art and texts pack 50 to 100
// times and unpack at gigabytes a second: a full-screen picture takes well
// under a millisecond to come back.
#ifdef PAWCLINIC_PACKED_PICTURES
#include <lz4.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/render/caches.h"
#include "platform/render/pixel_draw.h"

namespace rt::render_detail {

HeldPixelFormats::HeldPixelFormats() {
  for (Uint32 f : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888})
    if (SDL_PixelFormat* held = SDL_AllocFormat(f)) formats_.push_back(held);
}

HeldPixelFormats::~HeldPixelFormats() {
  for (SDL_PixelFormat* f : formats_) SDL_FreeFormat(f);
}

bool unpackPixels(const PackedPixels& p, void* out, int pitch) {
#ifdef PAWCLINIC_PACKED_PICTURES
  const std::size_t size = static_cast<std::size_t>(p.pitch) * p.height;
  if (pitch == p.pitch)
    return LZ4_decompress_safe(p.bytes.data(), static_cast<char*>(out), static_cast<int>(p.bytes.size()),
                               static_cast<int>(size)) == static_cast<int>(size);
  std::unique_ptr<char[]> rows(new char[size]);
  if (LZ4_decompress_safe(p.bytes.data(), rows.get(), static_cast<int>(p.bytes.size()), static_cast<int>(size)) !=
      static_cast<int>(size))
    return false;
  const std::size_t row = static_cast<std::size_t>(std::min(pitch, p.pitch));
  for (int y = 0; y < p.height; ++y)
    std::memcpy(static_cast<char*>(out) + static_cast<std::size_t>(y) * pitch,
                rows.get() + static_cast<std::size_t>(y) * p.pitch, row);
  return true;
#else
  (void)p, (void)out, (void)pitch;
  return false;
#endif
}

std::shared_ptr<const PackedPixels> packPixels(const SDL_Surface* s) {
#ifdef PAWCLINIC_PACKED_PICTURES
  if (!s || !s->pixels) return nullptr;
  const std::size_t size = static_cast<std::size_t>(s->pitch) * s->h;
  if (size == 0 || size > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return nullptr;
  // Only the pages written become part of the process: the packed pixels
  // are a small part of the bound.
  const int bound = LZ4_compressBound(static_cast<int>(size));
  std::unique_ptr<char[]> scratch(new char[static_cast<std::size_t>(bound)]);
  const int n = LZ4_compress_default(static_cast<const char*>(s->pixels), scratch.get(), static_cast<int>(size), bound);
  if (n <= 0) return nullptr;
  auto p = std::make_shared<PackedPixels>();
  p->bytes.assign(scratch.get(), scratch.get() + n);
  p->width = s->w;
  p->height = s->h;
  p->pitch = s->pitch;
  p->format = s->format->format;
  return p;
#else
  (void)s;
  return nullptr;
#endif
}

namespace {
// Whether the renderer is the software one and makes textures of `format`:
// then a streaming texture lends its own pixels to be written.
bool lendsPixels(SDL_Renderer* renderer, Uint32 format) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return false;
  return std::find(info.texture_formats, info.texture_formats + info.num_texture_formats, format) !=
         info.texture_formats + info.num_texture_formats;
}

// A streaming texture w x h of `format`; `fill` writes its pixels (rows
// `pitch` bytes apart).
template <class Fill>
SDL_Texture* lentTexture(SDL_Renderer* renderer, int w, int h, Uint32 format, Fill fill) {
  TexturePtr t(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h));
  if (!t) return nullptr;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(t.get(), nullptr, &pixels, &pitch) != 0) return nullptr;
  const bool ok = fill(pixels, pitch);
  SDL_UnlockTexture(t.get());
  if (!ok) return nullptr;
  giveSerial(t.get());
  return t.release();
}
}  // namespace

LentTexture lendTexture(SDL_Renderer* renderer, int w, int h, Uint32 format) {
  LentTexture lent;
  if (!lendsPixels(renderer, format)) return lent;
  TexturePtr t(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h));
  if (!t || SDL_LockTexture(t.get(), nullptr, &lent.pixels, &lent.pitch) != 0) return lent;
  giveSerial(t.get());
  lent.texture = std::move(t);
  return lent;
}

SDL_Texture* textureFromPacked(SDL_Renderer* renderer, const PackedPixels& p) {
  if (lendsPixels(renderer, p.format))
    return lentTexture(renderer, p.width, p.height, p.format,
                       [&](void* pixels, int pitch) { return unpackPixels(p, pixels, pitch); });
  // Elsewhere a texture that is written to keeps a copy of its pixels: they
  // are unpacked into a surface and uploaded once, converted as
  // SDL_CreateTextureFromSurface does when the format is not the
  // renderer's own.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, SDL_BITSPERPIXEL(p.format), p.format);
  if (!s) return nullptr;
  SDL_Texture* t = unpackPixels(p, s->pixels, s->pitch) ? SDL_CreateTextureFromSurface(renderer, s) : nullptr;
  SDL_FreeSurface(s);
  return t;
}

}  // namespace rt::render_detail
