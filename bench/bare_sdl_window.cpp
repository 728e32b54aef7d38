// The bare SDL2 program of bare_sdl_bench in a window of its own, for
// window_bench: the renderer SDL picks for a window (SDL_RENDER_DRIVER can
// ask for another), three pictures rasterised from SVG at the size they are
// drawn and two texts, drawn with plain copies at 60 frames a second.
// Prints "first frame" on its output once its first frame is presented,
// and ends after the seconds given (default 1).
//
//   bare_sdl_window [SECONDS]
#include "bare_sdl_sprites.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bare_sdl::kFont;
using bare_sdl::kHeight;
using bare_sdl::kWidth;
using bare_sdl::makeSprites;
using bare_sdl::Sprite;

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  TTF_Init();
  SDL_Window* window = SDL_CreateWindow("bare SDL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  TTF_Font* font = TTF_OpenFont(kFont, 48);
  const std::vector<Sprite> sprites = makeSprites(renderer, font);
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
  for (bool first = true; first || SDL_GetTicks64() < end; first = false) {
    for (SDL_Event e; SDL_PollEvent(&e);) {
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Sprite& s : sprites) SDL_RenderCopy(renderer, s.texture, nullptr, &s.at);
    SDL_RenderPresent(renderer);
    if (first) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(renderer, &info);
      std::printf("first frame (%s)\n", info.name ? info.name : "?");
      std::fflush(stdout);
    }
    SDL_Delay(16);
  }
  for (const Sprite& s : sprites) SDL_DestroyTexture(s.texture);
  if (font) TTF_CloseFont(font);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
