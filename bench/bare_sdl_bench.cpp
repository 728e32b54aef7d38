// A bare SDL2 program, the yardstick for the game's own figures: the
// software renderer at 1280 x 720, three pictures rasterised from SVG at the
// size they are drawn and two texts, drawn with plain copies. Measured in
// the same run as the game's benchmarks (bench/compare.sh pairs them).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "bare_sdl_sprites.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bare_sdl::kFont;
using bare_sdl::kHeight;
using bare_sdl::kWidth;
using bare_sdl::Sprite;

// Everything a tiny SDL2 game holds: its target, renderer and five sprites.
struct BareProgram {
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* font = nullptr;
  std::vector<Sprite> sprites;

  BareProgram() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    TTF_Init();
    target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(target);
    font = TTF_OpenFont(kFont, 48);
    sprites = bare_sdl::makeSprites(renderer, font);
  }
  ~BareProgram() {
    for (Sprite& s : sprites) SDL_DestroyTexture(s.texture);
    if (font) TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    TTF_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void frame() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Sprite& s : sprites) SDL_RenderCopy(renderer, s.texture, nullptr, &s.at);
    SDL_RenderPresent(renderer);
  }
};

void BM_BareSdlStartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    BareProgram program;
    program.frame();
    benchmark::DoNotOptimize(program.target->pixels);
  }
}
BENCHMARK(BM_BareSdlStartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSdlFrame(benchmark::State& state) {
  BareProgram program;
  for (auto _ : state) program.frame();
  state.counters["sprites"] = static_cast<double>(program.sprites.size());
}
BENCHMARK(BM_BareSdlFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
