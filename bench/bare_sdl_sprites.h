// The bare SDL2 program's pictures and texts, shared by bare_sdl_bench
// (drawn headless) and bare_sdl_window (drawn in a window): three pictures
// rasterised from SVG at the size they are drawn and two texts.
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bare_sdl {

constexpr int kWidth = 1280, kHeight = 720;
inline const char* kFont = "/usr/share/fonts/truetype/andika/Andika-Bold.ttf";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Sprite {
  SDL_Texture* texture = nullptr;
  SDL_Rect at{};
};

inline std::vector<Sprite> makeSprites(SDL_Renderer* renderer, TTF_Font* font) {
  std::vector<Sprite> sprites;
  struct Picture {
    const char* name;
    int width, x, y;
  };
  const Picture pictures[] = {{"bg-clinic", 1280, 0, 0}, {"panel-popup", 600, 340, 150}, {"button-wide", 320, 480, 480}};
  for (const Picture& p : pictures) {
    const std::string svg = readFile(BENCH_SOURCE_DIR "/assets/pictures/svg/" + std::string(p.name) + ".svg");
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, p.width, 0);
    SDL_RWclose(rw);
    if (!s) continue;
    sprites.push_back({SDL_CreateTextureFromSurface(renderer, s), {p.x, p.y, s->w, s->h}});
    SDL_FreeSurface(s);
  }
  const char* texts[] = {"Kitty has a thorn in her paw!", "Next"};
  int y = 250;
  for (const char* t : texts) {
    if (!font) break;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, t, SDL_Color{60, 40, 20, 255});
    if (!s) continue;
    sprites.push_back({SDL_CreateTextureFromSurface(renderer, s), {(kWidth - s->w) / 2, y, s->w, s->h}});
    SDL_FreeSurface(s);
    y += 260;
  }
  return sprites;
}

}  // namespace bare_sdl
