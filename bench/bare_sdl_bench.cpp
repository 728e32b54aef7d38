// A bare SDL2 program, the yardstick for the game's own figures: the
// software renderer at 1280 x 720, three pictures rasterised from SVG at the
// size they are drawn and two texts, drawn with plain copies. Measured in
// the same run as the game's benchmarks (bench/compare.sh pairs them).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
const char* kFont = "/usr/share/fonts/truetype/andika/Andika-Bold.ttf";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Sprite {
  SDL_Texture* texture = nullptr;
  SDL_Rect at{};
};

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
    // Three pictures at their drawn width: the room, a card and a button.
    struct Picture {
      const char* name;
      int width, x, y;
    };
    const Picture pictures[] = {{"bg-clinic", 1280, 0, 0},
                                {"panel-popup", 600, 340, 150},
                                {"button-wide", 320, 480, 480}};
    for (const Picture& p : pictures) {
      const std::string svg = readFile(BENCH_SOURCE_DIR "/assets/pictures/svg/" + std::string(p.name) + ".svg");
      SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
      SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, p.width, 0);
      SDL_RWclose(rw);
      if (!s) continue;
      Sprite sp{SDL_CreateTextureFromSurface(renderer, s), {p.x, p.y, s->w, s->h}};
      SDL_FreeSurface(s);
      sprites.push_back(sp);
    }
    font = TTF_OpenFont(kFont, 48);
    const char* texts[] = {"Kitty has a thorn in her paw!", "Next"};
    int y = 250;
    for (const char* t : texts) {
      if (!font) break;
      SDL_Surface* s = TTF_RenderUTF8_Blended(font, t, SDL_Color{60, 40, 20, 255});
      if (!s) continue;
      Sprite sp{SDL_CreateTextureFromSurface(renderer, s), {(kWidth - s->w) / 2, y, s->w, s->h}};
      SDL_FreeSurface(s);
      sprites.push_back(sp);
      y += 260;
    }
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
