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

namespace {
// Unpacks into `out` (rows `pitch` bytes apart); false when the pixels do
// not unpack to their size.
bool unpack(const PackedPixels& p, void* out, int pitch) {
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
}  // namespace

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

SDL_Texture* textureFromPacked(SDL_Renderer* renderer, const PackedPixels& p) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return nullptr;
  const bool own = std::find(info.texture_formats, info.texture_formats + info.num_texture_formats, p.format) !=
                   info.texture_formats + info.num_texture_formats;
  if (own && (info.flags & SDL_RENDERER_SOFTWARE)) {
    // The software renderer's textures are surfaces it lends out: the
    // pixels are unpacked straight into the texture.
    SDL_Texture* t = SDL_CreateTexture(renderer, p.format, SDL_TEXTUREACCESS_STREAMING, p.width, p.height);
    if (!t) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    bool ok = SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0;
    if (ok) {
      ok = unpack(p, pixels, pitch);
      SDL_UnlockTexture(t);
    }
    if (!ok) {
      SDL_DestroyTexture(t);
      return nullptr;
    }
    giveSerial(t);
    return t;
  }
  // Elsewhere a texture that is written to keeps a copy of its pixels: they
  // are unpacked into a surface and uploaded once, converted as
  // SDL_CreateTextureFromSurface does when the format is not the
  // renderer's own.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, SDL_BITSPERPIXEL(p.format), p.format);
  if (!s) return nullptr;
  SDL_Texture* t = unpack(p, s->pixels, s->pitch) ? SDL_CreateTextureFromSurface(renderer, s) : nullptr;
  SDL_FreeSurface(s);
  return t;
}

}  // namespace rt::render_detail
