// Compares two screenshots (PNG) pixel by pixel: prints how many pixels
// differ at all, how many by more than THRESHOLD in some channel (default
// 0), and the largest channel difference; writes the differing pixels in
// red over a dimmed copy of the first picture when OUT.png is given.
// Exit 0 when no pixel differs by more than THRESHOLD, 1 when some do, 2 on
// a picture that cannot be read or of another size.
//
//   shot_diff A.png B.png [THRESHOLD [OUT.png]]
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

namespace {
SDL_Surface* load(const char* path) {
  SDL_Surface* s = IMG_Load(path);
  if (!s) {
    std::fprintf(stderr, "shot_diff: cannot read %s: %s\n", path, IMG_GetError());
    return nullptr;
  }
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return c;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: shot_diff A.png B.png [THRESHOLD [OUT.png]]\n");
    return 2;
  }
  const int threshold = argc > 3 ? std::atoi(argv[3]) : 0;
  SDL_Surface* a = load(argv[1]);
  SDL_Surface* b = load(argv[2]);
  if (!a || !b) return 2;
  if (a->w != b->w || a->h != b->h) {
    std::fprintf(stderr, "shot_diff: %s is %dx%d, %s is %dx%d\n", argv[1], a->w, a->h, argv[2], b->w, b->h);
    return 2;
  }
  long differ = 0, over = 0;
  int largest = 0;
  for (int y = 0; y < a->h; ++y) {
    auto* pa = static_cast<std::uint8_t*>(a->pixels) + y * a->pitch;
    auto* pb = static_cast<std::uint8_t*>(b->pixels) + y * b->pitch;
    for (int x = 0; x < a->w; ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(pa[4 * x + c] - pb[4 * x + c]));
      largest = std::max(largest, d);
      if (d > 0) ++differ;
      const bool bad = d > threshold;
      if (bad) ++over;
      if (argc > 4)
        for (int c = 0; c < 3; ++c)
          pa[4 * x + c] = bad ? (c == 0 ? 255 : 0) : static_cast<std::uint8_t>(pa[4 * x + c] / 3);
    }
  }
  std::printf("%ld differ, %ld by more than %d, largest %d\n", differ, over, threshold, largest);
  if (argc > 4 && IMG_SavePNG(a, argv[4]) != 0)
    std::fprintf(stderr, "shot_diff: cannot write %s: %s\n", argv[4], IMG_GetError());
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
  return over > 0 ? 1 : 0;
}
