// Photos of the screen as PNG: what is written reads back as the same
// pixels, whatever the encoder's settings; the PNG writer's thread encodes
// and writes pictures in the background, each result taken once, and a name
// being written counts as taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <tuple>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "platform/capture/capture.h"
#include "tests/failed_thread_starts.h"
#include "tests/temp_folder.h"

namespace {

TEST(EncodePng, ReadsBackPixelForPixel) {
  // Odd sizes (rows not a multiple of four bytes), flat areas, gradients
  // and noise: what the filters and the compressor treat differently; and
  // pictures tall enough to be deflated in strips, cut unevenly.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{37, 5}, std::pair{320, 181}, std::pair{301, 401},
                            std::pair{1280, 720}}) {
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


class PngWriterTest : public test_support::TempFolderTest {
 protected:
  PngWriterTest() : TempFolderTest("pawclinic-png") {}
  static rt::Picture picture(int w, int h, std::uint8_t value) {
    rt::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.assign(static_cast<std::size_t>(w) * h * 3, value);
    return p;
  }
  rt::World world;
};

TEST_F(PngWriterTest, WritesInTheBackgroundAndReportsEachResultOnce) {
  rt::PngWriter writer(world);
  const std::string first = path("album/first.png"), second = path("album/second.png");
  const auto a = writer.write(picture(640, 360, 90), first);
  const auto b = writer.write(picture(4, 2, 200), second);
  EXPECT_EQ(writer.finish(a), "");
  EXPECT_EQ(writer.finish(b), "");
  EXPECT_FALSE(writer.writing(first));
  EXPECT_NE(writer.finish(a), "") << "each result is taken once";
  // The files hold the pictures.
  for (const auto& [file, w, value] : {std::tuple{first, 640, 90}, std::tuple{second, 4, 200}}) {
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr) << file << ": " << IMG_GetError();
    EXPECT_EQ(s->w, w);
    Uint8 r, g, bl;
    SDL_GetRGB(*static_cast<const Uint32*>(static_cast<void*>(static_cast<Uint8*>(s->pixels))) & 0xffffff,
               s->format, &r, &g, &bl);
    EXPECT_EQ(r, value) << file;
    SDL_FreeSurface(s);
  }
}

TEST_F(PngWriterTest, FailuresSayWhyAndNamesAreTakenWhileWriting) {
  rt::PngWriter writer(world);
  put(path("file"), "a file where a folder should be");
  const auto bad = writer.write(picture(8, 8, 1), path("file/photo.png"));
  const auto empty = writer.write(rt::Picture{}, path("empty.png"));
  // A large picture keeps the thread busy while its name is looked at.
  const std::string big = path("big.png");
  const auto slow = writer.write(picture(2000, 2000, 7), big);
  EXPECT_TRUE(writer.writing(big));
  EXPECT_NE(writer.finish(bad).find("cannot save"), std::string::npos);
  EXPECT_NE(writer.finish(empty).find("no picture"), std::string::npos);
  EXPECT_EQ(writer.finish(slow), "");
  EXPECT_FALSE(writer.writing(big));
}

// A parent looking into the album while a photo is being written sees only
// finished pictures: the temporary is a hidden dot-file.
TEST_F(PngWriterTest, NoTemporaryInTheAlbumHasANameAViewerShows) {
  rt::PngWriter writer(world);
  const auto slow = writer.write(picture(2000, 2000, 7), path("album/TempImages20241125_14305.png"));
  std::set<std::string> seen;
  while (writer.writing(path("album/TempImages20241125_14305.png"))) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path("album"), ec))
      seen.insert(e.path().filename().string());
  }
  EXPECT_EQ(writer.finish(slow), "");
  for (const std::string& name : seen)
    EXPECT_TRUE(name == "TempImages20241125_14305.png" || name.rfind(".TempImages20241125_14305.png.tmp-", 0) == 0)
        << name;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("album")), {}), 1);
}

// A fixed date runs on with game time by the calendar alone: the local time
// zone and its summer time never move it.
TEST(WallClock, AFixedDateRunsOnWithGameTimeInEveryTimeZone) {
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    ::tzset();
    rt::World w;
    auto& clock = w.system<rt::WallClock>();
    clock.fix({2024, 3, 31, 1, 59, 59});  // the night Europe's clocks go forward
    for (int i = 0; i < 2; ++i) w.step(1.0, 1.0);
    const rt::DateTime d = clock.now();
    EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
              std::make_tuple(2024, 3, 31, 2, 0, 1));
  }
  if (before) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// Waiting for what is due by a time waits for those pictures only.
TEST_F(PngWriterTest, WaitsForWhatIsDueAndNothingLater) {
  rt::PngWriter writer(world);
  const std::string soon = path("soon.png"), later = path("later.png");
  const auto a = writer.write(picture(1280, 720, 30), soon, 1.0);
  const auto b = writer.write(picture(1280, 720, 60), later, 2.0);
  writer.waitForDue(1.0);
  EXPECT_FALSE(writer.writing(soon)) << "due by then: written";
  writer.waitForDue(1.5);  // nothing more is due: returns at once
  writer.waitForDue(2.0);
  EXPECT_FALSE(writer.writing(later));
  EXPECT_EQ(writer.finish(a), "");
  EXPECT_EQ(writer.finish(b), "");
}

// When the system refuses the writer's thread (and the encoder's helpers),
// each picture is written as it is given: nothing waits for a thread that
// never came.
TEST_F(PngWriterTest, WritesAsGivenWhenNoThreadCanStart) {
  test_support::FailedThreadStarts noThreads;
  rt::PngWriter writer(world);
  const std::string file = path("photo.png");
  const auto t = writer.write(picture(640, 400, 90), file, 1.0);
  EXPECT_FALSE(writer.writing(file));
  writer.waitForDue(1.0);
  EXPECT_EQ(writer.finish(t), "");
  EXPECT_EQ(read(file).substr(1, 3), "PNG");
  std::string error;
  EXPECT_FALSE(rt::encodePng(picture(640, 400, 90), &error).empty()) << error;
}

// What is given is written before the writer goes.
TEST_F(PngWriterTest, FinishesEverythingGivenWhenItGoes) {
  {
    rt::PngWriter writer(world);
    for (int i = 0; i < 3; ++i) writer.write(picture(320, 180, 50), path("shot" + std::to_string(i) + ".png"));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(path("shot" + std::to_string(i) + ".png")).substr(1, 3), "PNG");
}

}  // namespace
