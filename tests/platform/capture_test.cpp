// Photos of the screen as PNG: what is written reads back as the same
// pixels, whatever the encoder's settings.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/capture/capture.h"

namespace {

TEST(EncodePng, ReadsBackPixelForPixel) {
  // Odd sizes (rows not a multiple of four bytes), flat areas, gradients
  // and noise: what the filters and the compressor treat differently.
  for (const auto [w, h] : {std::pair{1, 1}, std::pair{37, 5}, std::pair{320, 181}}) {
    rt::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        noise = noise * 1664525u + 1013904223u;
        const bool flat = x < w / 3;
        px[0] = flat ? 250 : static_cast<std::uint8_t>(x * 7);
        px[1] = flat ? 250 : static_cast<std::uint8_t>(y * 3 + x);
        px[2] = flat ? 20 : static_cast<std::uint8_t>(noise >> 24);
      }
    std::string error;
    const std::string png = rt::encodePng(p, &error);
    ASSERT_FALSE(png.empty()) << error;
    ASSERT_EQ(png.substr(1, 3), "PNG");
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> read(IMG_LoadPNG_RW(rw), SDL_FreeSurface);
    SDL_RWclose(rw);
    ASSERT_TRUE(read) << IMG_GetError();
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgb(
        SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_RGB24, 0), SDL_FreeSurface);
    ASSERT_EQ(rgb->w, w);
    ASSERT_EQ(rgb->h, h);
    int off = 0;
    for (int y = 0; y < h; ++y)
      off += std::memcmp(static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch,
                         &p.rgb[static_cast<std::size_t>(y) * w * 3], static_cast<std::size_t>(w) * 3) != 0;
    EXPECT_EQ(off, 0) << "rows that read back otherwise, at " << w << " x " << h;
  }
}

TEST(EncodePng, NothingToEncodeIsAnError) {
  rt::Picture none;
  rt::Picture shortRows;
  shortRows.width = 4;
  shortRows.height = 4;
  shortRows.rgb.assign(4 * 3 * 3, 0);  // three rows of four
  for (const rt::Picture* p : {&none, &shortRows}) {
    std::string error;
    EXPECT_TRUE(rt::encodePng(*p, &error).empty());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
