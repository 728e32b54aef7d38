// The textures our drawing routines read: made from a surface as streaming
// textures whose pixels the software renderer keeps in place, numbered so
// that a stretch of one can be kept, and read back in place.
#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/render/pixel_draw.h"

namespace rt::render_detail {

namespace {
bool software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}
bool readableFormat(Uint32 format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888;
}
}  // namespace

namespace {
std::atomic<std::uint64_t> lastSerial{0};
}  // namespace

std::uint64_t pictureSerial(SDL_Texture* texture) {
  return texture ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(texture))) : 0;
}

void giveSerial(SDL_Texture* texture) {
  if (texture) SDL_SetTextureUserData(texture, reinterpret_cast<void*>(static_cast<std::uintptr_t>(++lastSerial)));
}

SDL_Texture* textureFrom(SDL_Renderer* renderer, SDL_Surface* surface) {
  if (!surface || !software(renderer) || !readableFormat(surface->format->format))
    return SDL_CreateTextureFromSurface(renderer, surface);
  SDL_Texture* t = SDL_CreateTexture(renderer, surface->format->format, SDL_TEXTUREACCESS_STREAMING, surface->w,
                                     surface->h);
  if (!t) return SDL_CreateTextureFromSurface(renderer, surface);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int updated = SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (updated != 0) {
    SDL_DestroyTexture(t);
    return SDL_CreateTextureFromSurface(renderer, surface);
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);  // both formats have alpha
  giveSerial(t);
  return t;
}

bool readPixels(SDL_Texture* texture, Pixels* out, Channels* order) {
  Uint32 format = 0;
  int access = 0, w = 0, h = 0;
  if (!texture || SDL_QueryTexture(texture, &format, &access, &w, &h) != 0) return false;
  if (access != SDL_TEXTUREACCESS_STREAMING || !readableFormat(format)) return false;
  void* pixels = nullptr;
  int pitch = 0;
  // The software renderer hands out the texture's own pixels, which stay
  // where they are while the texture lives.
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
  SDL_UnlockTexture(texture);
  *out = {static_cast<std::uint32_t*>(pixels), pitch / 4, w, h};
  *order = format == SDL_PIXELFORMAT_ARGB8888 ? Channels::Argb : Channels::Abgr;
  return true;
}

}  // namespace rt::render_detail
