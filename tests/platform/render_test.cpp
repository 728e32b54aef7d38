// The renderer, headless: worlds are drawn on the software target, read back
// through a screenshot PNG and checked pixel by pixel.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/caches.h"
#include "platform/drawing_libraries/drawing_libraries.h"
#include "platform/render/render.h"
#include "platform/render/texture_size.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "tests/failed_thread_starts.h"

namespace {

namespace fs = std::filesystem;
using rt::Color;
using rt::Vec2;

// Draws small worlds, reads the frames back from a PNG and compares single pixels with the
// expected colours. RenderTest holds one world and one renderer for each test: open() creates the
// renderer and must come before draw(), which steps the world, renders it and loads the saved
// frame, and at() then finds the pixel under a world point. Other tests push SDL events through
// pollEvents(), read sizes out of SVG text, or drive the picture cache directly. The last group
// runs the picture build script in a temporary folder and looks at the files it leaves.
struct Rgb {
  int r, g, b;
};

// Each channel is compared by itself: with the default of 40, (215, 40, 40) still passes for red
// and (214, 0, 0) does not. Pass a smaller tolerance where shades matter.
bool near(Rgb a, Rgb b, int tolerance = 40) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// EXPECT_TRUE on near() reports only true or false, so the tests stream the pixel through this to
// show what was read.
std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// A frame read back from a screenshot file.
struct Frame {
  int width = 0, height = 0;
  std::vector<Uint8> rgba;
  // Four bytes a pixel and no padding between rows: in a frame 320 wide, pixel (2, 1) starts at
  // byte (320 + 2) * 4 = 1288. The point must lie inside the frame.
  Rgb at(int x, int y) const {
    const Uint8* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

// The event test binds a button to "Hit" by name, so the method has to be registered in the type
// block below.
struct ClickCounter : rt::Component {
  RT_COMPONENT(ClickCounter)
 public:
  int hits = 0;
  void Hit() { ++hits; }
};

RT_TYPE_BEGIN(ClickCounter)
  RT_METHOD(Hit)
RT_TYPE_END

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument, 0, keeps a driver that is already set in the environment. That is why the
    // icon test looks at the variable again before it opens windows.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The process id and the test name keep tests that run side by side out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("render_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "pictures");
    picture("red", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff0000"/></svg>)");
    // Only a viewBox, so the picture's proportions have to come from there.
    picture("white", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ffffff"/></svg>)");
    // Twice as wide as tall.
    picture("wide", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100" fill="#0000ff"/></svg>)");
    // Neither width, height nor viewBox: no size can be worked out, and the placeholder test
    // relies on this picture failing to load.
    picture("sizeless", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>)");
    // Not of one colour: red above, blue below.
    picture("halves", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="50" fill="#ff0000"/><rect y="50" width="100" height="50" fill="#0000ff"/></svg>)");
  }
  void TearDown() override {
    // The renderer goes first, while the folder it reads pictures from still exists.
    renderer_.reset();
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ec;
    // RENDER_TEST_KEEP=1 keeps the frames and pictures for a look.
    if (!getenv("RENDER_TEST_KEEP")) fs::remove_all(dir_, ec);
  }

  void picture(const std::string& name, const std::string& svg) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read straight away.
    std::ofstream(dir_ / "pictures" / (name + ".svg")) << svg;
  }

  // A 64 x 64 target with SDL's software renderer on it, for the caches;
  // the renderer goes first.
  struct SoftwareTarget {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface;
    std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer;
  };
  static SoftwareTarget softwareTarget() {
    SoftwareTarget t{{SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface},
                     {nullptr, SDL_DestroyRenderer}};
    if (t.surface) t.renderer.reset(SDL_CreateSoftwareRenderer(t.surface.get()));
    return t;
  }

  rt::Renderer& open(int w = 320, int h = 180, const std::string& font = "", bool readWhenAsked = false) {
    rt::WindowOptions o;
    o.headless = true;
    o.picturesReadWhenAsked = readWhenAsked;
    o.width = w;
    o.height = h;
    o.picturesDir = (dir_ / "pictures").string();
    o.fontFile = font;
    renderer_ = rt::Renderer::create(o, world_);
    return *renderer_;
  }

  rt::Object& image(const std::string& name, Vec2 pos, Vec2 size, const std::string& sprite = "",
                    Color colour = {1, 1, 1, 1}, rt::Object* parent = nullptr) {
    auto& o = world_.createObject(name, parent);
    o.setLocalPosition({pos.x, pos.y, 0});
    o.setSize(size);
    o.setHasRect(true);
    auto& img = o.attach<rt::Image>();
    img.sprite.name = sprite;
    img.color = colour;
    return o;
  }

  Frame draw() {
    // One frame is stepped before rendering, so changes made by the test, such as destroyed
    // objects, are in effect when the picture is taken.
    world_.step(1.0 / 60, 1.0 / 60);
    renderer_->render(world_);
    const fs::path file = dir_ / "frame.png";
    std::string error;
    EXPECT_TRUE(renderer_->screenshot(file.string(), &error)) << error;
    Frame f;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
      ADD_FAILURE() << "cannot read back " << file << ": " << IMG_GetError();
      return f;
    }
    // RGBA32 means the bytes lie in the order red, green, blue, alpha on any machine, and
    // Frame::at() depends on that order.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    f.width = s->w;
    f.height = s->h;
    f.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
    // Rows are copied one at a time because a surface's pitch may be longer than its width times
    // four.
    for (int y = 0; y < s->h; ++y)
      std::memcpy(&f.rgba[static_cast<std::size_t>(y) * s->w * 4],
                  static_cast<Uint8*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return f;
  }

  // The pixel under a world point.
  Rgb at(const Frame& f, Vec2 world) {
    // World y points up and screen y down. In a 320 x 180 window six canvas units make one pixel,
    // so (480, 300) lands on x = 160 + 80 = 240 and y = 90 - 50 = 40.
    const Vec2 s = world_.system<rt::Input>().camera().worldToScreen(world);
    return f.at(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  fs::path dir_;
  rt::World world_;
  // Declared after world_, so it is destroyed before it if a teardown has not already released it.
  std::unique_ptr<rt::Renderer> renderer_;
};

TEST_F(RenderTest, DrawsPicturesAndPlainRectanglesInPlace) {
  open();
  // The picture is square and keeps its aspect, so it fills 960 x 960 of this rectangle. The
  // probes at y = 440 and -440 stay within its reach of 480.
  image("Left", {-480, 0}, {960, 1080}, "red");
  image("Panel", {480, 0}, {400, 400}, "", {0, 1, 0, 1});
  const Frame f = draw();
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 180);
  for (Vec2 p : {Vec2{-900, 440}, Vec2{-480, 0}, Vec2{-60, -440}}) EXPECT_TRUE(near(at(f, p), kRed)) << p.x << "," << p.y;
  EXPECT_TRUE(near(at(f, {480, 0}), kGreen));
  EXPECT_TRUE(near(at(f, {480, 400}), kBlack));  // canvas outside every object
  EXPECT_TRUE(near(at(f, {900, -500}), kBlack));
}

TEST_F(RenderTest, LetterboxesTheCanvasBetweenDarkBars) {
  open(320, 240);  // 4:3: the 16:9 canvas is 320 x 180 with bars of 30 above and below
  const rt::Camera& cam = world_.system<rt::Input>().camera();
  EXPECT_EQ(cam.windowWidth(), 320);
  EXPECT_EQ(cam.windowHeight(), 240);
  EXPECT_FLOAT_EQ(cam.offset().y, 30);
  image("Full", {0, 0}, {1920, 1080}, "white");
  image("Overhang", {0, 700}, {1920, 400}, "", {1, 1, 1, 1});  // reaches above the canvas
  const Frame f = draw();
  // The canvas runs from row 30 to row 210, so rows 29 and 31, and 208 and 211, test both edges
  // closely. The overhanging rectangle spans y 500 to 900 while the canvas ends at 540, so it
  // would paint the upper bar white if it were not clipped.
  for (int y : {0, 15, 29, 211, 239}) {
    // The bars need only be dark, not black: the three channels together must stay below 120.
    const Rgb bar = f.at(160, y);
    EXPECT_LT(bar.r + bar.g + bar.b, 3 * 40) << "y " << y << " " << bar;
  }
  for (int y : {31, 120, 208}) EXPECT_TRUE(near(f.at(160, y), kWhite)) << "y " << y;
}

TEST_F(RenderTest, BleedingObjectsFillTheMarginsOthersStopAtTheCanvasEdge) {
  open(420, 180);  // 21:9: the canvas is 320 x 180 with margins of 50 left and right
  auto& scenery = image("Scenery", {0, 0}, {2880, 1620}, "white");
  scenery.attach<rt::Bleed>();
  scenery.find<rt::Image>()->keepAspect = false;
  image("Offstage", {1200, 0}, {300, 300}, "red");  // waits beyond the canvas: unseen
  auto& tree = world_.createObject("Tree");
  tree.setLocalPosition({-1200, 0, 0});
  tree.attach<rt::Bleed>().children = true;
  image("Leaf", {0, 0}, {200, 200}, "", {0, 1, 0, 1}, &tree);
  auto& plain = world_.createObject("Plain");
  image("Inside", {-1200, 400}, {200, 200}, "red", {1, 1, 1, 1}, &plain);  // not under a bleeding tree
  const Frame f = draw();
  EXPECT_TRUE(near(at(f, {1200, 0}), kWhite)) << at(f, {1200, 0});    // the scenery, not the red
  EXPECT_TRUE(near(at(f, {1200, 400}), kWhite));
  EXPECT_TRUE(near(at(f, {-1200, 0}), kGreen)) << at(f, {-1200, 0});  // a bleeding tree's child
  EXPECT_TRUE(near(at(f, {-1200, 400}), kWhite)) << at(f, {-1200, 400});
  EXPECT_TRUE(near(at(f, {0, 0}), kWhite));
}

TEST_F(RenderTest, ColourTintsAndClampsAlpha) {
  open();
  const struct {
    std::string sprite;
    Color colour;
    Rgb expected;
  } cases[] = {
      {"white", {0, 1, 0, 1}, kGreen},    // tint
      {"red", {1, 1, 1, 1}, kRed},        // untinted picture
      {"red", {1, 1, 1, -0.5f}, kBlack},  // below zero: transparent
      {"", {0, 0, 1, 3}, kBlue},          // above one: opaque
      {"", {1, 1, 1, 0.5f}, {128, 128, 128}},
  };
  const int n = sizeof cases / sizeof cases[0];
  // Centres are 360 apart and the squares 300 wide, so neighbours never overlap and each is
  // blended with the black canvas alone. Half-transparent white therefore comes out at about 128.
  for (int i = 0; i < n; ++i)
    image("Case" + std::to_string(i), {-800.f + i * 360, 0}, {300, 300}, cases[i].sprite, cases[i].colour);
  const Frame f = draw();
  for (int i = 0; i < n; ++i)
    EXPECT_TRUE(near(at(f, {-800.f + i * 360, 0}), cases[i].expected, 20))
        << "case " << i << ": " << at(f, {-800.f + i * 360, 0});
}

TEST_F(RenderTest, FillAmountCropsThePicture) {
  open();
  const struct {
    rt::FillMethod method;
    float amount;
    std::vector<Vec2> filled, empty;  // in units of the half-size, from the centre
  } cases[] = {
      {rt::FillMethod::Horizontal, 0.5f, {{-0.5f, 0.5f}, {-0.5f, -0.5f}}, {{0.5f, 0.5f}, {0.5f, -0.5f}}},
      {rt::FillMethod::Vertical, 0.5f, {{-0.5f, -0.5f}, {0.5f, -0.5f}}, {{-0.5f, 0.5f}, {0.5f, 0.5f}}},
      {rt::FillMethod::Radial, 0.25f, {{0.5f, 0.5f}}, {{-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}},
      {rt::FillMethod::Radial, 0.75f, {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}, {{-0.5f, 0.5f}}},
      {rt::FillMethod::Radial, 0.125f, {{0.2f, 0.8f}}, {{0.8f, 0.2f}, {-0.2f, 0.8f}}},
      {rt::FillMethod::Horizontal, 0.f, {}, {{-0.5f, 0}, {0.5f, 0}}},
  };
  const float half = 200;
  const int n = sizeof cases / sizeof cases[0];
  for (int i = 0; i < n; ++i) {
    auto& o = image("Fill" + std::to_string(i), {-700.f + (i % 3) * 700, 270.f - (i / 3) * 540},
                    {2 * half, 2 * half}, "red");
    auto* img = o.find<rt::Image>();
    img->fillMethod = cases[i].method;
    img->setFillAmount(cases[i].amount);
  }
  const Frame f = draw();
  for (int i = 0; i < n; ++i) {
    const Vec2 c{-700.f + (i % 3) * 700, 270.f - (i / 3) * 540};
    for (Vec2 p : cases[i].filled) EXPECT_TRUE(near(at(f, c + p * half), kRed)) << "case " << i << " at " << p.x << "," << p.y;
    for (Vec2 p : cases[i].empty) EXPECT_TRUE(near(at(f, c + p * half), kBlack)) << "case " << i << " at " << p.x << "," << p.y;
  }
}

TEST_F(RenderTest, FollowsTheWorldMatrixAndKeepsTheAspect) {
  open();
  const struct {
    const char* what;
    std::function<void()> build;  // draws around (0, 0)
    std::vector<Vec2> inside, outside;
  } cases[] = {
      {"turned a quarter",
       [this] { image("Bar", {0, 0}, {600, 120}, "", {1, 0, 0, 1}).setLocalEuler({0, 0, 90}); },
       {{0, 250}, {0, -250}}, {{250, 0}, {-250, 0}}},
      {"under a scaled, moved parent",
       [this] {
         auto& p = world_.createObject("Parent");
         p.setLocalPosition({100, 0, 0});
         p.setLocalScale({2, 2, 1});
         image("Child", {50, 0}, {100, 100}, "red", {1, 1, 1, 1}, &p);
       },
       {{120, 0}, {280, 80}}, {{60, 0}, {340, 0}, {200, 120}}},
      {"squashed by an x rotation of 60 degrees",
       [this] { image("Card", {0, 0}, {400, 400}, "red").setLocalEuler({60, 0, 0}); },
       {{0, 80}, {180, -80}}, {{0, 130}, {0, -130}}},
      {"a wide picture fitted into a square",
       [this] { image("Wide", {0, 0}, {400, 400}, "wide"); },
       {{180, 80}, {-180, -80}}, {{0, 130}, {0, -130}}},
      {"a wide picture stretched when asked",
       [this] {
         image("Wide", {0, 0}, {400, 400}, "wide").find<rt::Image>()->keepAspect = false;
       },
       {{0, 180}, {0, -180}}, {{0, 230}}},
  };
  for (const auto& c : cases) {
    for (rt::Object* r : world_.roots()) world_.destroy(*r);
    world_.step(1.0 / 60, 1.0 / 60);
    c.build();
    const Frame f = draw();
    for (Vec2 p : c.inside) EXPECT_FALSE(near(at(f, p), kBlack)) << c.what << " at " << p.x << "," << p.y;
    for (Vec2 p : c.outside) EXPECT_TRUE(near(at(f, p), kBlack)) << c.what << " at " << p.x << "," << p.y;
  }
}

TEST_F(RenderTest, UnloadablePicturesDrawAPlaceholderAndWarnOncePerPicture) {
  open();
  image("A", {-500, 0}, {400, 400}, "no-such-picture");
  image("B", {0, 0}, {400, 400}, "no-such-picture");
  image("C", {500, 0}, {400, 400}, "sizeless");
  Frame f;
  // Several frames show that the warning is not repeated on every draw; A and B also share a name
  // and must give one warning between them.
  for (int i = 0; i < 3; ++i) f = draw();
  for (float x : {-500.f, 0.f, 500.f}) {
    // Counts samples on a grid of 31 x 31 points and asks for more than 20 of them, so the check
    // does not depend on how the placeholder is patterned.
    int magenta = 0;
    for (float dx = -180; dx <= 180; dx += 12)
      for (float dy = -180; dy <= 180; dy += 12)
        if (near(at(f, {x + dx, dy}), {255, 0, 255}, 30)) ++magenta;
    EXPECT_GT(magenta, 20) << "placeholder at x " << x;
  }
  auto warnings = [&](const std::string& name) {
    int n = 0;
    // The name is matched with its quotes, so a longer name that merely contains it is not
    // counted.
    for (const auto& l : world_.log().lines())
      if (l.level == rt::LogLevel::Warning && l.text.find("'" + name + "'") != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(warnings("no-such-picture"), 1);
  EXPECT_EQ(warnings("sizeless"), 1);
  EXPECT_EQ(warnings("red"), 0);
}

TEST_F(RenderTest, PressedButtonDrawsDarkerAndSmaller) {
  open();
  auto& b = image("Button", {0, 0}, {600, 600}, "white");
  b.attach<rt::Button>().setPressed(true);
  image("Label", {0, 0}, {200, 200}, "", {1, 0, 0, 1}, &b);
  image("Other", {600, 0}, {200, 200}, "white");
  const Frame f = draw();
  const Rgb face = at(f, {200, 0});
  EXPECT_LT(face.r, 220);
  EXPECT_GT(face.r, 120);
  EXPECT_TRUE(near(at(f, {0, 295}), kBlack)) << "the rim shrinks inwards";
  EXPECT_LT(at(f, {0, 0}).r, 220) << "children are shaded too";
  EXPECT_TRUE(near(at(f, {600, 0}), kWhite, 5)) << "other objects are untouched";
}

TEST_F(RenderTest, TextIsDrawnInItsColourWithinItsRectangle) {
  open(640, 360, std::string(TEST_BUILD_DIR) + "/assets/fonts/Andika-Regular.ttf");
  auto& o = world_.createObject("Label");
  o.setSize({600, 600});
  o.setHasRect(true);
  auto& t = o.attach<rt::Text>();
  t.text = "Hello little kitten, open wide for the doctor";
  t.fontSize = 80;
  t.color = {1, 0, 0, 1};
  t.outline = {1, 1, 1, 1};
  const Frame f = draw();
  int red = 0, white = 0, outside = 0;
  for (float x = -900; x <= 900; x += 6)
    for (float y = -500; y <= 500; y += 6) {
      const Rgb c = at(f, {x, y});
      const bool in = std::abs(x) <= 310 && std::abs(y) <= 300;
      if (near(c, kBlack, 10)) continue;
      if (!in) ++outside;
      else if (near(c, kRed, 60)) ++red;
      else if (near(c, kWhite, 60)) ++white;
    }
  EXPECT_GT(red, 100);
  EXPECT_GT(white, 50) << "the outline";
  EXPECT_EQ(outside, 0) << "lines wrap to the rectangle";
}

TEST_F(RenderTest, ScreenshotFailuresAreReported) {
  open();
  std::string error;
  // Nothing has been rendered yet, so there is no frame to save.
  EXPECT_FALSE(renderer_->screenshot((dir_ / "early.png").string(), &error));
  EXPECT_NE(error.find("no frame"), std::string::npos) << error;
  draw();
  const std::string bad = (dir_ / "missing-folder" / "shot.png").string();
  EXPECT_FALSE(renderer_->screenshot(bad, &error));
  EXPECT_NE(error.find(bad), std::string::npos) << error;
  // A screenshot must not create the missing folder on its own; it only names the path in its
  // error.
  EXPECT_FALSE(fs::exists(dir_ / "missing-folder"));
}

TEST_F(RenderTest, TheWindowShowsTheGamesIconOrSaysWhyNot) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // SetUp leaves a driver chosen in the environment alone, and with a real one this test would
  // open windows on the desktop.
  if (!driver || std::string(driver) != "dummy")
    GTEST_SKIP() << "opens windows on SDL's dummy driver only";
  std::ofstream(dir_ / "broken.png") << "not a picture";
  struct Case {
    std::string icon;
    bool warns;
  };
  const Case cases[] = {
      {std::string(TEST_BUILD_DIR) + "/assets/icon.png", false},
      {(dir_ / "missing.png").string(), true},
      {(dir_ / "broken.png").string(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    // A fresh world for each case gives an empty log, so the count covers this icon only. The
    // headless option stays off because an icon belongs to a real window.
    rt::World world;
    rt::WindowOptions o;
    o.width = 320;
    o.height = 180;
    o.picturesDir = (dir_ / "pictures").string();
    o.iconFile = c.icon;
    auto window = rt::Renderer::create(o, world);
    ASSERT_NE(window, nullptr) << "the window opens either way";
    int warnings = 0;
    for (auto& l : world.log().lines())
      warnings += l.text.find("window icon '" + c.icon + "'") != std::string::npos;
    EXPECT_EQ(warnings, c.warns ? 1 : 0);
  }
}

TEST_F(RenderTest, WindowEventsReachInputAndServices) {
  open(320, 180);
  auto& b = image("Play", {0, 0}, {600, 600}, "white");
  auto& counter = b.attach<ClickCounter>();
  b.attach<rt::Button>().onClick.add(b, "Hit");
  std::vector<bool> focus;
  world_.system<rt::SystemServices>().onFocus([&](bool f) { focus.push_back(f); });

  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
  auto mouse = [&](Uint32 type, Uint32 which) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 160;
    e.button.y = 90;
    push(e);
  };
  auto finger = [&](Uint32 type, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    push(e);
  };
  auto frame = [&] {
    EXPECT_TRUE(renderer_->pollEvents(world_));
    world_.step(1.0 / 60, 1.0 / 60);
  };

  mouse(SDL_MOUSEBUTTONDOWN, 0);
  mouse(SDL_MOUSEBUTTONUP, 0);
  frame();
  EXPECT_EQ(counter.hits, 1) << "a click";

  // A tap: finger events plus the mouse events SDL makes from them.
  finger(SDL_FINGERDOWN, 7);
  mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID);
  finger(SDL_FINGERDOWN, 8);  // a second finger is ignored
  finger(SDL_FINGERUP, 8);
  finger(SDL_FINGERUP, 7);
  mouse(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID);
  frame();
  EXPECT_EQ(counter.hits, 2) << "one tap, one click";

  for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    push(e);
    frame();
    EXPECT_TRUE(world_.system<rt::Input>().backKeyDown()) << SDL_GetKeyName(key);
  }

  for (Uint8 w : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = w;
    push(e);
  }
  frame();
  EXPECT_EQ(focus, (std::vector<bool>{false, true}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(renderer_->pollEvents(world_));
  EXPECT_FALSE(renderer_->pollEvents(world_)) << "stays closed";
}

TEST(PictureSizes, ReadFromTheRootElement) {
  // Width and height win over the viewBox, and a tag inside a comment is passed over. A missing
  // side follows the viewBox: 300 wide at 200:100 gives 150. Points become pixels at 96 to 72, so
  // 72pt is 96 high and 192 wide at 2:1. Percentages fall back to the viewBox. "stroke-width" is
  // not "width", and a ">" inside quotes does not end the tag. A negative size gives none, and a
  // child's size is not used.
  const struct {
    const char* svg;
    std::optional<Vec2> size;
  } cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="900" height="640" viewBox="0 0 90 64">)", Vec2{900, 640}},
      {R"(<?xml version="1.0"?><!-- <svg width="1" height="1"> --><svg viewBox="0 0 32 32" width="256px" height='256px'>)", Vec2{256, 256}},
      {R"(<svg viewBox="0,0,1920,1080">)", Vec2{1920, 1080}},
      {R"(<svg width="300" viewBox="0 0 200 100">)", Vec2{300, 150}},
      {R"(<svg height="72pt" viewBox="0 0 2 1">)", Vec2{192, 96}},
      {R"(<svg width="100%" height="100%" viewBox="0 0 64 48">)", Vec2{64, 48}},
      {R"(<svg stroke-width="3" data-x=">" width="40" height="20">)", Vec2{40, 20}},
      {R"(<svg width="-5" height="10">)", std::nullopt},
      {R"(<svg><rect width="10" height="10"/></svg>)", std::nullopt},
      {"not a picture", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = rt::svgNativeSize(c.svg);
    // Stops here on a mismatch, so inside the branch below both optionals are known to hold a
    // value.
    ASSERT_EQ(got.has_value(), c.size.has_value()) << c.svg;
    if (got) {
      EXPECT_FLOAT_EQ(got->x, c.size->x) << c.svg;
      EXPECT_FLOAT_EQ(got->y, c.size->y) << c.svg;
    }
  }
}

// Pictures taken for one colour are never rasterised: each one recognised
// must come out of SDL_image's rasteriser as that colour in every pixel, at
// widths that give exact and inexact scales alike; near misses are not
// taken for one.
TEST(PictureSizes, PlainPicturesAreKnownWithoutRasterising) {
  using Rgba = std::array<std::uint8_t, 4>;
  const struct {
    const char* svg;
    std::optional<Rgba> colour;
  } cases[] = {
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">\n  <rect width=\"16\" height=\"16\" fill=\"#FFFFFF\"/>\n</svg>\n",
       Rgba{255, 255, 255, 255}},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect width="16" height="16" fill="#ffffff"/></svg>)",
       Rgba{255, 255, 255, 255}},
      {R"(<svg viewBox="0,0,8,8"><rect x="0" y="0" width="8" height="8" fill="#2a9"/></svg>)", Rgba{0x22, 0xaa, 0x99, 255}},
      {R"(<svg viewBox="0 0 1 1"><rect width="1" height="1" fill='#102030'/></svg>)", Rgba{0x10, 0x20, 0x30, 255}},
      // Not one plain colour, or not provably so at every width.
      {R"(<svg viewBox="0 0 16 9"><rect width="16" height="9" fill="#fff"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 10 10"><rect width="10" height="10" fill="#fff"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect width="15" height="16" fill="#fff"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect x="1" width="16" height="16" fill="#fff"/></svg>)", std::nullopt},
      {R"(<svg viewBox="2 0 16 16"><rect width="16" height="16" fill="#fff"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16" width="32" height="32"><rect width="16" height="16" fill="#fff"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect width="16" height="16" fill="#fff" opacity="0.5"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect width="16" height="16" fill="white"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect width="16" height="16"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect width="16" height="16" fill="#fff"/><circle r="2" fill="#000"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><g><rect width="16" height="16" fill="#fff"/></g></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16" opacity="0.5"><rect width="16" height="16" fill="#fff"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect width="16" height="16" fill="#fff" data-x=">"/></svg>)", std::nullopt},
      {R"(<svg viewBox="0 0 16 16"><rect width="16" height="16" fill="#fff"/>)", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = rt::svgSolidColour(c.svg);
    ASSERT_EQ(got.has_value(), c.colour.has_value()) << c.svg;
    if (!got) continue;
    EXPECT_EQ(*got, *c.colour) << c.svg;
    for (int width : {1, 3, 7, 16, 100, 333, 1000}) {
      SDL_RWops* rw = SDL_RWFromConstMem(c.svg, static_cast<int>(std::strlen(c.svg)));
      std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> raster(IMG_LoadSizedSVG_RW(rw, width, 0), SDL_FreeSurface);
      SDL_RWclose(rw);
      ASSERT_TRUE(raster) << IMG_GetError();
      ASSERT_EQ(raster->w, width);
      ASSERT_EQ(raster->h, width);
      int off = 0;
      for (int y = 0; y < raster->h; ++y)
        for (int x = 0; x < raster->w; ++x) {
          Uint8 r, g, b, a;
          SDL_GetRGBA(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(raster->pixels) + y * raster->pitch + x * 4),
                      raster->format, &r, &g, &b, &a);
          if (Rgba{r, g, b, a} != *got) ++off;
        }
      EXPECT_EQ(off, 0) << "pixels of another colour at width " << width << ": " << c.svg;
    }
  }
}

TEST(PictureSizes, LoadedIntoTheCatalogueWithoutAWindow) {
  const fs::path dir = fs::temp_directory_path() / ("picture_sizes_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "panel-popup.svg") << R"(<svg width="900" height="640"></svg>)";
  std::ofstream(dir / "cat-face.svg") << R"(<svg viewBox="0 0 32 32" width="256" height="256"></svg>)";
  std::ofstream(dir / "notes.txt") << R"(<svg width="1" height="1">)";
  std::ofstream(dir / "broken.svg") << "<svg>";
  rt::World w;
  auto& catalog = w.system<rt::SpriteCatalog>();
  EXPECT_EQ(rt::loadPictureSizes(dir.string(), catalog), 2);
  EXPECT_EQ(catalog.nativeSize("panel-popup"), (Vec2{900, 640}));
  EXPECT_EQ(catalog.nativeSize("cat-face"), (Vec2{256, 256}));
  EXPECT_EQ(catalog.nativeSize("notes"), (Vec2{256, 256})) << "unknown: the default";
  EXPECT_EQ(rt::loadPictureSizes((dir / "absent").string(), catalog), 0);

  // Looked up when first asked for instead: the same sizes, and nothing
  // read from outside the folder.
  fs::create_directories(dir / "inner");
  std::ofstream(dir / "inner" / "deep.svg") << R"(<svg width="10" height="20"></svg>)";
  const std::string outside = "picture_sizes_outside_" + std::to_string(getpid());
  std::ofstream(dir.parent_path() / (outside + ".svg")) << R"(<svg width="10" height="20"></svg>)";
  rt::World lazy;
  auto& looked = lazy.system<rt::SpriteCatalog>();
  rt::lookUpPictureSizes(dir.string(), looked);
  looked.sizeToPicture("cat-face", {1, 1});
  std::ofstream(dir / "late.svg") << R"(<svg viewBox="0 0 30 40"></svg>)";  // there when first asked for
  const struct {
    std::string sprite;
    Vec2 size;
  } cases[] = {
      {"panel-popup", {900, 640}}, {"late", {30, 40}},     {"cat-face", {1, 1}},  // recorded first
      {"broken", {256, 256}},      {"notes", {256, 256}},  {"inner/deep", {256, 256}},
      {"../" + outside, {256, 256}},  {"", {256, 256}},
  };
  for (const auto& c : cases) EXPECT_EQ(looked.nativeSize(c.sprite), c.size) << c.sprite;
  fs::remove(dir / "late.svg");
  EXPECT_EQ(looked.nativeSize("late"), (Vec2{30, 40})) << "read once";
  fs::remove(dir.parent_path() / (outside + ".svg"));
  fs::remove_all(dir);
}

// A headless renderer that draws now and then reads no picture at start:
// each size is read from its file when first asked for, and is the size a scan of the folder records
// (the default for what it would not record), while the renderer lives and
// after. A picture that cannot be sized is still named when it is drawn.
TEST_F(RenderTest, HeadlessPictureSizesAreTheScannedOnesReadWhenAskedFor) {
  picture("late", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 40"/>)");
  fs::create_directories(dir_ / "pictures" / "inner");
  std::ofstream(dir_ / "pictures" / "inner" / "deep.svg") << R"(<svg width="10" height="20"></svg>)";
  rt::World scanned;
  auto& expected = scanned.system<rt::SpriteCatalog>();
  rt::loadPictureSizes((dir_ / "pictures").string(), expected);
  open(320, 180, "", true);
  auto& catalog = world_.system<rt::SpriteCatalog>();
  const std::string names[] = {"red", "white", "wide", "halves", "sizeless", "no-such-picture", "inner/deep",
                               "../pictures/red", ""};
  for (const std::string& name : names) EXPECT_EQ(catalog.nativeSize(name), expected.nativeSize(name)) << name;
  EXPECT_EQ(catalog.nativeSize("wide"), (Vec2{200, 100}));
  // The text read for the size is what the picture is drawn from.
  fs::remove(dir_ / "pictures" / "wide.svg");
  image("Wide", {0, 0}, {400, 200}, "wide");
  image("Sizeless", {-600, 0}, {100, 100}, "sizeless");
  const Frame f = draw();
  EXPECT_TRUE(near(at(f, {0, 0}), kBlue)) << at(f, {0, 0});
  EXPECT_FALSE(world_.log().contains("'wide'"));
  EXPECT_TRUE(world_.log().contains("picture 'sizeless' cannot be loaded")) << "named when drawn";
  renderer_.reset();
  EXPECT_EQ(catalog.nativeSize("late"), (Vec2{30, 40})) << "asked for after the renderer is gone";
}

// Pictures warmed ahead of their first draw are rasterised on worker
// threads and kept packed; a draw makes their texture without rasterising
// them again, and a draw that comes before the worker is done gets the same
// picture, once. A picture of one colour is never rasterised large.
TEST_F(RenderTest, WarmedPicturesAreReadyForTheirFirstDraw) {
  SoftwareTarget soft = softwareTarget();
  auto& target = soft.surface;
  auto& sdl = soft.renderer;
  ASSERT_TRUE(sdl) << SDL_GetError();
  rt::Log log;
  {
    rt::render_detail::PictureCache cache(sdl.get(), (dir_ / "pictures").string(), log, 4096);
    cache.warm("halves", 300, 1);
    cache.warm("halves", 290, 1);   // served by the same size: not queued again
    cache.warm("red", 1000, 1);
    cache.warm("no-such-picture", 100, 1);
    EXPECT_LE(cache.warming(), 2u);
    for (int i = 0; i < 5000 && cache.warming() > 0; ++i) {
      cache.collect(1, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(cache.warming(), 0u);
    // Finished pictures rest packed, in a small part of their pixels' bytes;
    // the one of one colour was rasterised small only, to learn so, and
    // keeps a few pixels.
    EXPECT_LT(cache.textureBytes(), 1024u);
    EXPECT_GT(cache.packedBytes(), 0u);
    EXPECT_LT(cache.packedBytes(), std::size_t(384 * 384 * 4) / 10);
    const std::size_t rasterised = cache.stats().rasterisedBytes;
    EXPECT_LT(rasterised, std::size_t(384 * 384 * 4 + 128 * 128 * 4));
    const auto* halves = cache.texture("halves", 300, 2);
    ASSERT_NE(halves, nullptr);
    EXPECT_EQ(halves->width, 384);
    EXPECT_FALSE(halves->solid);
    EXPECT_GE(cache.textureBytes(), std::size_t(384 * 384 * 4));
    EXPECT_EQ(cache.stats().rasterisedBytes, rasterised) << "the warmed picture serves the draw";

    // Known to be of one colour, it is not rasterised again at a new size.
    const auto* red = cache.exact("red", 1500, 2, false);
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->solid);
    EXPECT_EQ(red->width, 1500);
    EXPECT_EQ(red->colour.r, 255);
    EXPECT_EQ(red->colour.b, 0);
    EXPECT_EQ(cache.warming(), 0u);
    EXPECT_EQ(cache.stats().rasterisedBytes, rasterised);

    // Drawn at once after warming: the draw takes the worker's result (or
    // rasterises it itself) and nothing is left over for later.
    cache.warm("halves", 1500, 3);
    const auto* big = cache.texture("halves", 1500, 3);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 1536);
    EXPECT_EQ(cache.warming(), 0u);
    EXPECT_GE(cache.textureBytes(), std::size_t(384 * 384 * 4 + 1536 * 1536 * 4));

    // A view change keeps what was wanted since it and forgets the rest.
    cache.warm("halves", 1500, 4);
    cache.releaseUntouchedSince(4);
    EXPECT_EQ(cache.textureBytes(), std::size_t(1536 * 1536 * 4));
    EXPECT_NE(cache.texture("halves", 1500, 4), nullptr);

    // A texture not drawn for a while lets its pixels go; the next draw
    // makes it again from the packed picture, without rasterising.
    const auto before = cache.stats();
    cache.endFrame(200);
    EXPECT_EQ(cache.textureBytes(), 0u);
    EXPECT_GT(cache.packedBytes(), 0u);
    const auto* again = cache.texture("halves", 1500, 201);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->width, 1536);
    EXPECT_EQ(cache.textureBytes(), std::size_t(1536 * 1536 * 4));
    EXPECT_EQ(cache.stats().texturesMade, before.texturesMade + 1);
    EXPECT_EQ(cache.stats().rasterisedBytes, before.rasterisedBytes);
    // ... with the picture's pixels: red above, blue below.
    SDL_FillRect(target.get(), nullptr, 0);
    ASSERT_EQ(SDL_RenderCopy(sdl.get(), again->texture.get(), nullptr, nullptr), 0);
    SDL_RenderPresent(sdl.get());
    auto pixel = [&](int x, int y) {
      Uint8 r, g, b;
      SDL_GetRGB(static_cast<const Uint32*>(target->pixels)[y * target->pitch / 4 + x], target->format, &r, &g, &b);
      return Rgb{r, g, b};
    };
    EXPECT_TRUE(near(pixel(32, 8), kRed, 0)) << pixel(32, 8);
    EXPECT_TRUE(near(pixel(32, 56), kBlue, 0)) << pixel(32, 56);

    // Still warming when the cache goes: the workers stop and free their work.
    for (int w = 100; w < 4000; w += 500) cache.warm("halves", static_cast<float>(w), 5);
  }
  int warnings = 0;
  for (const auto& l : log.lines()) warnings += l.text.find("'no-such-picture'") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

// Large pictures rasterised once are kept on disk: a later cache (the next
// run) reads them back with the same pixels, flags and part as
// rasterising gives, whole or cut to the part on screen. A damaged entry is
// ignored, removed and rasterised (and written) again; another text or
// width finds nothing.
TEST_F(RenderTest, PictureStoreGivesBackWhatRasterisingGives) {
  SoftwareTarget soft = softwareTarget();
  auto& sdl = soft.renderer;
  ASSERT_TRUE(sdl) << SDL_GetError();
  const std::string stripes =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="0 0 300 300">)"
      R"(<rect width="300" height="300" fill="#ffeecc"/><rect x="20" y="30" width="200" height="60" fill="#3366aa"/>)"
      R"(<circle cx="200" cy="200" r="70" fill="#cc3344" opacity="0.6"/></svg>)";
  picture("stripes", stripes);
  const fs::path storeDir = dir_ / "cache" / "pictures";
  struct Got {
    std::vector<char> pixels;
    int width = 0, height = 0;
    SDL_Rect part{};
    bool opaque = false, solid = false;
    bool ignored = false;  // a stored entry was found damaged
    rt::render_detail::PictureCache::Stats stats;
  };
  // One run: a cache (with the store or without) asks for the picture at
  // `width`, with `onScreen` of it on screen.
  auto run = [&](bool withStore, const std::string& name, int width, SDL_Rect onScreen) {
    rt::Log log;
    rt::render_detail::PictureCache cache(sdl.get(), (dir_ / "pictures").string(), log, 4096, {},
                                          withStore ? storeDir.string() : std::string());
    Got got;
    cache.warmExact(name, width, 1, onScreen);
    for (int i = 0; i < 5000 && cache.warming() > 0; ++i) {
      cache.collect(1, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto* t = cache.exact(name, width, 2, false, true, onScreen);
    EXPECT_NE(t, nullptr);
    if (!t || !t->packed) return got;
    got.width = t->packed->width;
    got.height = t->packed->height;
    got.pixels.resize(static_cast<std::size_t>(t->packed->pitch) * t->packed->height);
    EXPECT_TRUE(rt::render_detail::unpackPixels(*t->packed, got.pixels.data(), t->packed->pitch));
    got.part = t->part;
    got.opaque = t->opaque;
    got.solid = t->solid;
    got.stats = cache.stats();
    cache.collect(3, 1);  // the store's log lines
    got.ignored = log.contains("ignored and removed");
    return got;
  };
  auto same = [](const Got& a, const Got& b) {
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.part.x == b.part.x &&
           a.part.y == b.part.y && a.part.w == b.part.w && a.part.h == b.part.h && a.opaque == b.opaque &&
           a.solid == b.solid;
  };
  struct Case {
    const char* what;
    int width;
    SDL_Rect onScreen;
  };
  for (const Case& c : {Case{"whole", 640, {}}, Case{"a part on screen", 1024, {0, 0, 512, 400}}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(storeDir);
    const Got reference = run(false, "stripes", c.width, c.onScreen);
    ASSERT_FALSE(reference.pixels.empty());
    EXPECT_EQ(reference.part.w > 0, c.onScreen.w > 0) << "the case holds what it is meant to";
    const Got first = run(true, "stripes", c.width, c.onScreen);
    EXPECT_EQ(first.stats.storedRead, 0u);
    EXPECT_TRUE(same(first, reference));
    const Got again = run(true, "stripes", c.width, c.onScreen);
    EXPECT_EQ(again.stats.storedRead, 1u) << "read back, not rasterised";
    EXPECT_LT(again.stats.rasterisedBytes, reference.stats.rasterisedBytes);
    EXPECT_TRUE(same(again, reference));
  }

  // Damaged entries: each is ignored and removed, the picture is rasterised
  // with the same pixels, and written whole again for the next run.
  const auto entryFile = [&] {
    for (const auto& e : fs::directory_iterator(storeDir))
      if (e.path().extension() == ".pix") return e.path();
    return fs::path();
  };
  using Damage = std::function<void(const fs::path&)>;
  auto flipAt = [](std::uintmax_t (*where)(std::uintmax_t)) {
    return Damage([where](const fs::path& f) {
      std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
      const auto at = static_cast<std::streamoff>(where(fs::file_size(f)));
      io.seekg(at);
      const char c = static_cast<char>(io.get() ^ 0x5a);
      io.seekp(at);
      io.put(c);
    });
  };
  const std::pair<const char*, Damage> damages[] = {
      {"truncated", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
      {"empty", [](const fs::path& f) { fs::resize_file(f, 0); }},
      {"a byte longer", [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << 'x'; }},
      {"a packed byte changed", flipAt([](std::uintmax_t size) { return size - 7; })},
      {"the header's width changed", flipAt([](std::uintmax_t) { return std::uintmax_t(20); })},
      {"the magic changed", flipAt([](std::uintmax_t) { return std::uintmax_t(1); })},
  };
  const Got reference = run(false, "stripes", 640, {});
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    fs::remove_all(storeDir);
    run(true, "stripes", 640, {});
    const fs::path file = entryFile();
    ASSERT_FALSE(file.empty());
    damage(file);
    const Got damaged = run(true, "stripes", 640, {});
    EXPECT_EQ(damaged.stats.storedRead, 0u);
    EXPECT_TRUE(damaged.ignored) << "with a log line";
    EXPECT_TRUE(same(damaged, reference));
    const Got after = run(true, "stripes", 640, {});
    EXPECT_EQ(after.stats.storedRead, 1u) << "written again";
    EXPECT_TRUE(same(after, reference));
  }

  // Misses: another width, or another text (one colour changed).
  fs::remove_all(storeDir);
  run(true, "stripes", 640, {});
  EXPECT_EQ(run(true, "stripes", 700, {}).stats.storedRead, 0u) << "another width";
  std::string changed = stripes;
  changed.replace(changed.find("#3366aa"), 7, "#3366ab");
  picture("stripes", changed);
  const Got other = run(true, "stripes", 640, {});
  EXPECT_EQ(other.stats.storedRead, 0u) << "another text";
  EXPECT_NE(other.pixels, reference.pixels);

  // A folder that cannot be made: one warning, and pictures as ever.
  {
    std::ofstream(dir_ / "cache" / "blocked") << "a file where the folder would be";
    rt::Log log;
    rt::render_detail::PictureCache cache(sdl.get(), (dir_ / "pictures").string(), log, 4096, {},
                                          (dir_ / "cache" / "blocked" / "pictures").string());
    EXPECT_TRUE(log.contains("no store of rasterised pictures"));
    EXPECT_NE(cache.texture("stripes", 640, 1), nullptr);
  }
}

// The cache keeps within its two bounds, saying so in the log: textures
// not drawn in the frame go back to their packed pictures, least recently
// drawn first, and packed pictures no view on screen wants are forgotten;
// what the frame draws and what the views on screen want stay. Ahead of a
// new view's first frame, the workers fill textures with packed pictures.
TEST_F(RenderTest, PictureCacheStaysWithinItsBounds) {
  SoftwareTarget soft = softwareTarget();
  auto& target = soft.surface;
  auto& sdl = soft.renderer;
  ASSERT_TRUE(sdl) << SDL_GetError();
  rt::Log log;
  rt::render_detail::PictureCache::Limits limits;
  limits.textureBytes = 300 * 300 * 4;
  limits.packedBytes = 1;
  rt::render_detail::PictureCache cache(sdl.get(), (dir_ / "pictures").string(), log, 4096, limits);
  auto finish = [&](std::uint64_t frame) {
    for (int i = 0; i < 5000 && cache.warming() > 0; ++i) {
      cache.collect(frame, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(cache.warming(), 0u);
  };

  // Textures: over the bound, the one drawn before this frame goes.
  ASSERT_NE(cache.texture("halves", 256, 1), nullptr);
  cache.endFrame(1);
  ASSERT_NE(cache.texture("halves", 384, 2), nullptr);
  cache.endFrame(2);
  EXPECT_EQ(cache.textureBytes(), std::size_t(384 * 384 * 4)) << "what the frame drew stays, over the bound";
  EXPECT_EQ(cache.stats().texturesEvicted, 1u);
  EXPECT_TRUE(log.contains("pictures: let 1 textures"));

  // Packed pictures: a view comes and wants two sizes; one drawn in passing
  // is forgotten in the next frame, those the view wants stay.
  cache.releaseUntouchedSince(3);
  cache.warm("halves", 100, 3);
  cache.warm("halves", 2000, 3);
  finish(3);
  ASSERT_NE(cache.texture("halves", 700, 3), nullptr);
  const std::size_t forgotten = cache.stats().picturesEvicted;
  cache.endFrame(4);
  EXPECT_EQ(cache.stats().picturesEvicted, forgotten + 1);
  EXPECT_TRUE(log.contains("pictures: forgot 1 pictures no view on screen wants"));
  const std::size_t rasterised = cache.stats().rasterisedBytes;
  ASSERT_NE(cache.texture("halves", 700, 5), nullptr);
  EXPECT_GT(cache.stats().rasterisedBytes, rasterised) << "forgotten, it is rasterised again";
  EXPECT_GT(cache.packedBytes(), 0u);

  // The wanted ones rest packed; ready() has the workers fill their
  // textures (the software renderer lends its textures' pixels), and is true
  // once they are filled, with the pictures' pixels.
  cache.endFrame(200);
  EXPECT_EQ(cache.textureBytes(), 0u);
  cache.collect(201, 1);
  bool small = cache.ready("halves", 100, false), large = cache.ready("halves", 2000, false);
  EXPECT_FALSE(small && large) << "filled on the workers, not in the frame";
  for (int i = 0; i < 5000 && !(small && large); ++i) {
    cache.waitForWorker(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
    small = cache.ready("halves", 100, false);
    large = cache.ready("halves", 2000, false);
  }
  EXPECT_TRUE(small && large);
  EXPECT_EQ(cache.textureBytes(), std::size_t(128 * 128 * 4 + 2048 * 2048 * 4));
  const auto* filled = cache.texture("halves", 100, 202);
  ASSERT_NE(filled, nullptr);
  SDL_FillRect(target.get(), nullptr, 0);
  ASSERT_EQ(SDL_RenderCopy(sdl.get(), filled->texture.get(), nullptr, nullptr), 0);
  SDL_RenderPresent(sdl.get());
  Uint8 r, g, b;
  SDL_GetRGB(static_cast<const Uint32*>(target->pixels)[8 * target->pitch / 4 + 32], target->format, &r, &g, &b);
  EXPECT_TRUE(near({r, g, b}, kRed, 0));
  SDL_GetRGB(static_cast<const Uint32*>(target->pixels)[56 * target->pitch / 4 + 32], target->format, &r, &g, &b);
  EXPECT_TRUE(near({r, g, b}, kBlue, 0));
}

// A new view may be held back for a few frames while its pictures are
// rasterised, and a picture held at no size is left out until it is ready:
// a frame read back shows the world as it is all the same.
TEST_F(RenderTest, FramesReadBackShowNewViewsAndPicturesWhole) {
  // Slow to rasterise: thousands of shapes, so the workers are still on it.
  auto slow = [](const char* fill) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)";
    svg += std::string(R"(<rect width="200" height="100" fill=")") + fill + R"("/>)";
    for (int i = 0; i < 6000; ++i)
      svg += R"(<circle cx=")" + std::to_string(i % 200) + R"(" cy=")" + std::to_string((i * 7) % 100) +
             R"(" r="0.4" fill=")" + fill + R"("/>)";
    return svg + "</svg>";
  };
  picture("slow-blue", slow("#0000ff"));
  picture("slow-green", slow("#00ff00"));
  open();
  rt::Object& first = image("First", {0, 0}, {1920, 1080}, "red");
  EXPECT_TRUE(near(at(draw(), {0, 0}), kRed));
  // A view goes and another comes.
  world_.destroy(first);
  rt::Object& second = image("Second", {0, 0}, {1920, 1080}, "slow-blue");
  EXPECT_TRUE(near(at(draw(), {0, 0}), kBlue));
  // A picture on screen changes to one not rasterised yet.
  second.find<rt::Image>()->sprite.name = "slow-green";
  EXPECT_TRUE(near(at(draw(), {0, 0}), kGreen));
}

// Still scenery is composed once into a layer and copied each frame: any
// change to what it shows must reach the screen on the next frame.
TEST_F(RenderTest, StillSceneryFollowsEveryChange) {
  open();
  image("Back", {0, 0}, {1920, 1080}, "red");
  rt::Object& a = image("A", {-480, 0}, {400, 400}, "", {0, 1, 0, 1});
  rt::Object& b = image("B", {480, 0}, {400, 400}, "white");
  rt::Object& t = world_.createObject("Label");
  t.setLocalPosition({0, 400, 0});
  t.setSize({600, 200});
  t.setHasRect(true);
  struct Case {
    const char* what;
    std::function<void()> change;
    Vec2 at;
    Rgb expected;
  };
  const Case cases[] = {
      {"moved", [&] { a.setLocalPosition({-480, -300, 0}); }, {-480, -400}, kGreen},
      {"recoloured", [&] { a.find<rt::Image>()->color = {0, 0, 1, 1}; }, {-480, -400}, kBlue},
      {"picture changed", [&] { b.find<rt::Image>()->sprite.name = "wide"; }, {480, 0}, kBlue},
      {"hidden", [&] { b.setOn(false); }, {480, 0}, kRed},
      {"image added", [&] { t.attach<rt::Image>().color = {1, 1, 1, 1}; }, {0, 400}, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 15; ++i) draw();  // long enough to be composed into the layer
    c.change();
    EXPECT_TRUE(near(at(draw(), c.at), c.expected)) << at(draw(), c.at);
  }
}

// A picture that covers the whole window opaque hides what is drawn before
// it (which is then not drawn at all); one that lets anything through, or
// leaves any of the window free, does not.
TEST_F(RenderTest, WhatAnOpaqueFullWindowPictureHidesStaysHidden) {
  open();
  image("Under", {-480, 0}, {400, 400}, "", {0, 1, 0, 1});
  rt::Object& cover = image("Cover", {0, 0}, {2000, 1200}, "halves");
  cover.attach<rt::Bleed>();
  cover.find<rt::Image>()->keepAspect = false;
  image("Top", {480, 300}, {200, 200}, "white");
  struct Case {
    const char* what;
    std::function<void()> change;
    Rgb under;  // at the hidden picture's place, in the covered picture's red half
  };
  const Case cases[] = {
      {"covered", [] {}, kRed},
      {"half see-through", [&] { cover.find<rt::Image>()->color = {1, 1, 1, 0.5f}; }, {128, 128, 0}},
      {"opaque again", [&] { cover.find<rt::Image>()->color = {1, 1, 1, 1}; }, kRed},
      {"narrower than the window", [&] { cover.setSize({600, 1200}); }, kGreen},
      {"covering again", [&] { cover.setSize({2000, 1200}); }, kRed},
      {"hidden", [&] { cover.setOn(false); }, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    for (int i = 0; i < 15; ++i) draw();  // steady, and long enough for the layer
    const Frame f = draw();
    EXPECT_TRUE(near(at(f, {-480, 100}), c.under)) << at(f, {-480, 100});
    EXPECT_TRUE(near(at(f, {480, 300}), kWhite)) << "drawn after the cover: shown";
  }
}

// A frame read back before any other is drawn (a photo in a headless run)
// knows its cover only from the cover's own picture: it shows the cover
// and what is above it, and never rasterises what only lies under it.
TEST_F(RenderTest, AFrameReadBackFirstLeavesWhatItsCoverHidesUnrasterised) {
  picture("under", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><circle cx="50" cy="50" r="50" fill="#00ff00"/></svg>)");
  picture("under-too", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><circle cx="50" cy="50" r="40" fill="#00ff00"/></svg>)");
  for (int k = 0; k < 3; ++k) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)";
    for (int i = 0; i < 6000; ++i)
      svg += R"(<circle cx=")" + std::to_string(i % 200) + R"(" cy=")" + std::to_string((i * 7 + k) % 100) +
             R"(" r="0.4" fill="#ffff00"/>)";
    picture("busy-" + std::to_string(k), svg + "</svg>");
  }
  open();
  // Read when their sizes are first asked for (as an image sized to its
  // picture does); a worker rasterising them later finds them gone, and
  // says so.
  for (const char* name : {"under", "under-too"})
    ASSERT_EQ(world_.system<rt::SpriteCatalog>().nativeSize(name), (rt::Vec2{100, 100})) << name;
  fs::remove(dir_ / "pictures" / "under.svg");
  fs::remove(dir_ / "pictures" / "under-too.svg");
  // Slow to rasterise, the first queued: the workers are on them while
  // the rest waits in the queue.
  for (int k = 0; k < 3; ++k) image("Busy", {-800.f + 100 * k, -450}, {100, 50}, "busy-" + std::to_string(k));
  image("Under", {-480, 100}, {400, 400}, "under");
  image("UnderToo", {480, 100}, {400, 400}, "under-too");
  rt::Object& cover = image("Cover", {0, 0}, {2000, 1200}, "halves");
  cover.attach<rt::Bleed>();
  cover.find<rt::Image>()->keepAspect = false;
  image("Top", {480, -300}, {200, 200}, "white");
  for (int i = 0; i < 30; ++i) world_.step(1.0 / 60, 1.0 / 60);  // frames not drawn
  const Frame f = draw();
  EXPECT_TRUE(near(at(f, {-480, 100}), kRed)) << at(f, {-480, 100});
  EXPECT_TRUE(near(at(f, {480, 100}), kRed)) << at(f, {480, 100});
  EXPECT_TRUE(near(at(f, {480, -300}), kWhite)) << "drawn after the cover: shown";
  EXPECT_TRUE(near(at(f, {-480, -300}), kBlue));
  // Later frames, with the workers given the time, leave them be too.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(near(at(draw(), {-480, 100}), kRed));
  }
  EXPECT_FALSE(world_.log().contains("'under")) << "a hidden picture was rasterised";
}

// Headless, frames come faster than a picture rasterises: a picture that
// would cover the window once shown (a cured room under a photo) is set
// rasterising when its view arrives, before anything is drawn, and the
// frame read back when it shows uses it.
TEST_F(RenderTest, HiddenFullWindowPicturesAreRasterisedAheadWhenTheirViewArrives) {
  rt::WindowOptions o;
  o.headless = true;
  o.width = 640;
  o.height = 360;
  o.picturesDir = (dir_ / "pictures").string();
  o.pictureStoreDir = (dir_ / "store").string();
  renderer_ = rt::Renderer::create(o, world_);
  rt::Object& view = world_.createObject("View");
  image("Room", {0, 0}, {400, 400}, "", {0, 1, 0, 1}, &view);
  rt::Object& cured = image("Cured", {0, 0}, {2000, 1200}, "halves", {1, 1, 1, 1}, &view);
  cured.attach<rt::Bleed>();
  cured.find<rt::Image>()->keepAspect = false;
  cured.setOn(false);
  world_.step(1.0 / 60, 1.0 / 60);
  renderer_->lookAhead(world_);
  // A worker keeps what it rasterised in the store: it was set on the
  // hidden picture with no frame drawn.
  auto stored = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "store", ec))
      if (e.is_regular_file()) return true;
    return false;
  };
  for (int i = 0; i < 5000 && !stored(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(stored()) << "nothing was rasterised ahead";
  cured.setOn(true);
  const Frame f = draw();
  EXPECT_TRUE(near(at(f, {0, 300}), kRed)) << at(f, {0, 300});
  EXPECT_TRUE(near(at(f, {0, -300}), kBlue)) << at(f, {0, -300});
}

// A room made for wider windows than the one it is shown in: quarters split
// at the canvas centre, and a black band just inside the canvas' right edge.
constexpr const char* kRoom = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2688" height="1536" viewBox="-384 -228 2688 1536">
<rect x="-384" y="-228" width="1344" height="768" fill="#ff0000"/><rect x="960" y="-228" width="1344" height="768" fill="#0000ff"/>
<rect x="-384" y="540" width="1344" height="768" fill="#00ff00"/><rect x="960" y="540" width="1344" height="768" fill="#ffffff"/>
<rect x="1890" y="-228" width="30" height="1536" fill="#000000"/></svg>)";

// Parts of a picture: only a root that maps its view box onto the picture by
// one scale can be cut, and a part rasterised alone has that part's pixels
// of the whole picture.
TEST(PictureParts, APartRasterisedAloneMatchesTheWhole) {
  const struct {
    const char* svg;
    bool cut;
  } roots[] = {
      {kRoom, true},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"/>)", true},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"></svg>)", false},  // no view box
      {R"(<svg width="200" height="100" viewBox="0 0 10 10"></svg>)", false},  // stretched
      {R"(<svg width="10" height="10" viewBox="0 0 10 10" overflow="visible"></svg>)", false},
      {"no svg here", false},
  };
  for (const auto& r : roots) {
    const auto part = rt::render_detail::svgPart(r.svg, 100, 10, 20, 30, 40);
    EXPECT_EQ(part.has_value(), r.cut) << r.svg;
    // The part is a picture of its own size.
    if (part) {
      EXPECT_EQ(rt::svgNativeSize(*part), (Vec2{30, 40})) << *part;
    }
  }
  auto load = [](const std::string& svg, int width) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, 0);
    SDL_RWclose(rw);
    return s;
  };
  SDL_Surface* whole = load(kRoom, 1792);
  const SDL_Rect cut{256, 152, 1280, 720};
  const auto text = rt::render_detail::svgPart(kRoom, 1792, cut.x, cut.y, cut.w, cut.h);
  ASSERT_TRUE(text);
  SDL_Surface* part = load(*text, cut.w);
  ASSERT_TRUE(whole && part);
  ASSERT_EQ(part->w, cut.w);
  ASSERT_EQ(part->h, cut.h);
  int largest = 0;
  for (int y = 0; y < cut.h; ++y)
    for (int x = 0; x < cut.w * 4; ++x)
      largest = std::max(largest, std::abs(static_cast<Uint8*>(part->pixels)[y * part->pitch + x] -
                                           static_cast<Uint8*>(whole->pixels)[(y + cut.y) * whole->pitch + cut.x * 4 + x]));
  EXPECT_LE(largest, 1);
  SDL_FreeSurface(whole);
  SDL_FreeSurface(part);
}

// A part rasterised without what an opaque rectangle over all of it hides
// has the same pixels as with it, and what could show through, or be
// referred to, is kept.
TEST(PictureParts, ShapesUnderAnOpaqueCoverAreLeftOutWithTheSamePixels) {
  auto load = [](const std::string& svg, int width) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, 0);
    SDL_RWclose(rw);
    return s;
  };
  // Bytes that differ between the part rasterised as it is and without
  // what is covered; -1 when either does not rasterise.
  auto differing = [&](const std::string& part, const std::string& culled, int w) {
    SDL_Surface* a = load(part, w);
    SDL_Surface* b = load(culled, w);
    int n = a && b && a->w == b->w && a->h == b->h ? 0 : -1;
    for (int y = 0; n >= 0 && y < a->h; ++y)
      for (int x = 0; x < a->w * 4; ++x)
        n += static_cast<Uint8*>(a->pixels)[y * a->pitch + x] != static_cast<Uint8*>(b->pixels)[y * b->pitch + x];
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    return n;
  };
  const std::string head = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2688" height="1536" viewBox="-384 -228 2688 1536">)";
  const std::string under =
      R"(<rect x="-384" y="-228" width="2688" height="1536" fill="#ff0000"/><g fill="#00ff00"><circle cx="0" cy="0" r="400"/></g>)"
      R"(<path d="M-300 500 L 2200 520 L 2100 1200 Z" fill="#0000ff"/>)";
  const std::string over = R"(<circle cx="960" cy="540" r="300" fill="#ffffff"/></svg>)";
  const struct {
    const char* what;
    std::string svg;
    bool leftOut;  // the shapes under the cover go
  } cases[] = {
      {"a cover of exactly the middle", head + under + R"(<rect width="1920" height="1080" fill="#8fd3ff"/>)" + over, true},
      {"a cover past it", head + under + R"(<rect x="-10" y="-10" width="1940" height="1100" fill="#8fd3ff"/>)" + over, true},
      {"a see-through cover", head + under + R"(<rect width="1920" height="1080" fill="#8fd3ff" opacity="0.5"/>)" + over, false},
      {"rounded corners", head + under + R"(<rect width="1920" height="1080" rx="20" fill="#8fd3ff"/>)" + over, false},
      {"a pixel short", head + under + R"(<rect width="1919" height="1080" fill="#8fd3ff"/>)" + over, false},
      {"inside a group", head + under + R"(<g><rect width="1920" height="1080" fill="#8fd3ff"/></g>)" + over, false},
      {"a gradient before it stays",
       head + R"(<linearGradient id="sky"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#fff"/></linearGradient>)" +
           under + R"svg(<rect width="1920" height="1080" fill="#8fd3ff"/><rect width="500" height="500" fill="url(#sky)"/>)svg" + over,
       true},
  };
  // The middle of the room at 1280 x 720, 1600 x 900 and 960 x 540.
  const struct {
    int width;
    SDL_Rect part;
  } sizes[] = {{1792, {256, 152, 1280, 720}}, {2240, {320, 190, 1600, 900}}, {1344, {192, 114, 960, 540}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& z : sizes) {
      const auto part = rt::render_detail::svgPart(c.svg, z.width, z.part.x, z.part.y, z.part.w, z.part.h);
      ASSERT_TRUE(part);
      const std::string culled = rt::render_detail::svgWithoutCovered(*part, z.part.w, z.part.h);
      EXPECT_EQ(culled.find("#0000ff") == std::string::npos, c.leftOut) << culled;
      EXPECT_NE(culled.find("#ffffff"), std::string::npos) << "what is drawn after the cover stays";
      if (c.svg.find("sky") != std::string::npos) {
        EXPECT_NE(culled.find("id=\"sky\""), std::string::npos);
      }
      EXPECT_EQ(differing(*part, culled, z.part.w), 0) << z.width;
    }
  }
  // The game's own pictures, at those sizes.
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(std::string(TEST_BUILD_DIR) + "/assets/pictures")) {
    if (entry.path().extension() != ".svg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rt::svgNativeSize(svg) != Vec2{2688, 1536}) continue;
    for (const auto& z : sizes) {
      const auto part = rt::render_detail::svgPart(svg, z.width, z.part.x, z.part.y, z.part.w, z.part.h);
      if (!part) continue;
      const std::string culled = rt::render_detail::svgWithoutCovered(*part, z.part.w, z.part.h);
      if (culled != *part) {
        EXPECT_EQ(differing(*part, culled, z.part.w), 0) << entry.path().filename() << " " << z.width;
      }
    }
  }
}

// A copy cut to the part a texture holds: the source moves into the part,
// the destination keeps its share of it.
TEST(PictureParts, CopiesAreCutToThePartHeld) {
  rt::render_detail::CachedTexture t;
  t.width = 1792;
  t.height = 1024;
  const struct {
    SDL_Rect part, src, dst;
    bool drawn;
    SDL_Rect src2, dst2;
  } cases[] = {
      // All of it held: as it was.
      {{0, 0, 0, 0}, {0, 0, 1792, 1024}, {-256, -152, 1792, 1024}, true, {0, 0, 1792, 1024}, {-256, -152, 1792, 1024}},
      // The part on screen of a room larger than the window.
      {{256, 152, 1280, 720}, {0, 0, 1792, 1024}, {-256, -152, 1792, 1024}, true, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
      // Filled from the bottom: the lower half of the picture.
      {{256, 152, 1280, 720}, {0, 512, 1792, 512}, {-256, 360, 1792, 512}, true, {0, 360, 1280, 360}, {0, 360, 1280, 360}},
      // Drawn twice as large.
      {{100, 0, 100, 50}, {0, 0, 400, 200}, {0, 0, 800, 400}, true, {0, 0, 100, 50}, {200, 0, 200, 100}},
      // Nothing of it held.
      {{256, 152, 1280, 720}, {0, 0, 100, 100}, {0, 0, 100, 100}, false, {}, {}},
  };
  for (const auto& c : cases) {
    t.part = c.part;
    SDL_Rect src = c.src, dst = c.dst;
    EXPECT_EQ(rt::render_detail::clipToHeld(t, src, dst), c.drawn);
    if (!c.drawn) continue;
    EXPECT_TRUE(SDL_RectEquals(&src, &c.src2)) << src.x << "," << src.y << " " << src.w << "x" << src.h;
    EXPECT_TRUE(SDL_RectEquals(&dst, &c.dst2)) << dst.x << "," << dst.y << " " << dst.w << "x" << dst.h;
  }
  const SDL_Rect box{-256, -152, 1792, 1024};
  const SDL_Rect onScreen = rt::render_detail::partOnScreen(box, 1280, 720);
  const SDL_Rect expected{256, 152, 1280, 720};
  EXPECT_TRUE(SDL_RectEquals(&onScreen, &expected));
  EXPECT_EQ(rt::render_detail::partOnScreen({10, 10, 100, 100}, 1280, 720).w, 0) << "all of it on screen";
}

// A large picture of which much lies off screen is rasterised and held only
// where it is on screen, and drawn there as the whole picture would be; a
// part it does not hold is rasterised when asked for.
TEST_F(RenderTest, LargePicturesAreHeldOnlyWhereTheyShow) {
  picture("room", kRoom);
  {
    SoftwareTarget soft = softwareTarget();
    auto& sdl = soft.renderer;
    rt::Log log;
    rt::render_detail::PictureCache cache(sdl.get(), (dir_ / "pictures").string(), log, 4096);
    const SDL_Rect onScreen = rt::render_detail::partOnScreen({-256, -152, 1792, 1024}, 1280, 720);
    cache.warmExact("room", 1792, 1, onScreen);
    for (int i = 0; i < 5000 && cache.warming() > 0; ++i) {
      cache.collect(1, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool ready = false;
    for (int i = 0; i < 5000 && !(ready = cache.ready("room", 1792, true)); ++i)
      cache.waitForWorker(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
    EXPECT_TRUE(ready);
    const auto* t = cache.exact("room", 1792, 2, false, true, onScreen);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1792);
    EXPECT_EQ(t->height, 1024);
    EXPECT_TRUE(SDL_RectEquals(&t->part, &onScreen));
    EXPECT_EQ(cache.textureBytes(), std::size_t(1280 * 720 * 4));
    // Moved: the part on screen now is not held, and a worker rasterises it.
    const SDL_Rect left = rt::render_detail::partOnScreen({0, -152, 1792, 1024}, 1280, 720);
    EXPECT_EQ(cache.exact("room", 1792, 3, true, false, left), nullptr);
    EXPECT_FALSE(cache.ready("room", 1792, true)) << "the part on screen now is not held";
    const auto* moved = cache.exact("room", 1792, 4, true, true, left);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(SDL_RectEquals(&moved->part, &left));
    EXPECT_TRUE(cache.ready("room", 1792, true));
  }
  open(1280, 720);
  auto& room = image("Room", {0, 0}, {2688, 1536}, "room");
  room.attach<rt::Bleed>();
  room.find<rt::Image>()->keepAspect = false;
  for (int i = 0; i < 3; ++i) draw();  // drawn at a steady size: the plain copy
  const Frame f = draw();
  const struct {
    int x, y;
    Rgb colour;
  } points[] = {{1, 1, kRed},        {638, 358, kRed},   {642, 358, kBlue},  {638, 362, kGreen},
                {642, 362, kWhite},  {1250, 5, kBlue},   {1273, 5, kBlack},  {1273, 715, kBlack},
                {1250, 715, kWhite}, {2, 718, kGreen}};
  for (const auto& p : points) EXPECT_TRUE(near(f.at(p.x, p.y), p.colour, 8)) << p.x << "," << p.y << " " << f.at(p.x, p.y);
}

// Texts: one font open at any size, drawing what a font opened at that size
// draws; a text not drawn for a while rests packed and its texture comes
// back with the same pixels.
TEST_F(RenderTest, TextsShareOneFontAndComeBackFromTheirPackedPixels) {
  const std::string font = std::string(TEST_BUILD_DIR) + "/assets/fonts/Andika-Regular.ttf";
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> target(
      SDL_CreateRGBSurfaceWithFormat(0, 400, 120, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> sdl(SDL_CreateSoftwareRenderer(target.get()),
                                                             SDL_DestroyRenderer);
  ASSERT_TRUE(sdl) << SDL_GetError();
  ASSERT_EQ(TTF_Init(), 0);
  rt::Log log;
  rt::Text& text = world_.createObject("Label").attach<rt::Text>();
  text.text = "Paw Clinic";
  text.bold = false;
  // What a texture draws on the target, pixel by pixel.
  auto pixels = [&](const rt::render_detail::CachedTexture* t) {
    SDL_FillRect(target.get(), nullptr, 0);
    EXPECT_EQ(SDL_RenderCopy(sdl.get(), t->texture.get(), nullptr, nullptr), 0);
    SDL_RenderPresent(sdl.get());
    const auto* p = static_cast<const Uint8*>(target->pixels);
    return std::vector<Uint8>(p, p + static_cast<std::size_t>(target->pitch) * target->h);
  };
  std::vector<Uint8> fresh;
  int freshW = 0, freshH = 0;
  {
    rt::render_detail::TextCache once(sdl.get(), font, log);
    const auto* t = once.texture(text, {60, 1, 0, 0}, 1);
    ASSERT_NE(t, nullptr);
    freshW = t->width, freshH = t->height;
    fresh = pixels(t);
  }
  {
    rt::render_detail::TextCache cache(sdl.get(), font, log);
    std::uint64_t frame = 1;
    for (int size : {20, 33, 47}) ASSERT_NE(cache.texture(text, {size, 1, 0, 0}, frame += 10), nullptr);
    const auto* t = cache.texture(text, {60, 1, 0, 0}, frame += 10);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cache.fontsOpen(), 1u);
    EXPECT_EQ(t->pixelSize, 60);
    EXPECT_EQ(t->width, freshW);
    EXPECT_EQ(t->height, freshH);
    EXPECT_EQ(pixels(t), fresh) << "the one font at 60 px draws as a font opened at 60 px";

    cache.endFrame(200);
    EXPECT_EQ(cache.textureBytes(), 0u);
    EXPECT_GT(cache.packedBytes(), 0u);
    const auto* back = cache.texture(text, {60, 1, 0, 0}, 201);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(cache.textureBytes(), back->bytes());
    EXPECT_EQ(pixels(back), fresh);

    cache.endFrame(1000);  // not drawn for ten seconds: forgotten
    EXPECT_EQ(cache.textureBytes() + cache.packedBytes(), 0u);

    // Growing from frame to frame: rendered at the next size of 2^n or
    // 1.5 x 2^n pixels on its way, at exactly its size once it holds.
    const struct {
      int asked, rendered;
    } growth[] = {{20, 20}, {22, 24}, {23, 24}, {30, 32}, {41, 48}, {41, 41}, {41, 41}};
    for (const auto& g : growth) {
      const auto* step = cache.texture(text, {g.asked, 1, 0, 0}, ++frame + 2000);
      ASSERT_NE(step, nullptr);
      EXPECT_EQ(step->pixelSize, g.rendered) << "asked " << g.asked;
    }
  }
  TTF_Quit();
}

// What lies under an opaque picture covering the whole window is not drawn
// at all: it must show again as soon as the cover stops covering it.
TEST_F(RenderTest, WhatACoverHidesShowsWhenItGoes) {
  open();
  struct Case {
    const char* what;
    std::function<void(rt::Object&)> uncover;
  };
  const Case cases[] = {
      {"faded", [](rt::Object& c) { c.find<rt::Image>()->color.a = 0.5f; }},
      {"moved aside", [](rt::Object& c) { c.setLocalPosition({600, 0, 0}); }},
      {"shrunk", [](rt::Object& c) { c.setLocalScale({0.5f, 0.5f, 1}); }},
      {"turned", [](rt::Object& c) { c.setLocalEuler({0, 0, 10}); }},
      {"cut by its fill", [](rt::Object& c) {
         c.find<rt::Image>()->fillMethod = rt::FillMethod::Vertical;  // the lower half
         c.find<rt::Image>()->fillAmount = 0.5f;
       }},
      {"hidden", [](rt::Object& c) { c.setOn(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (rt::Object* r : world_.roots()) world_.destroy(*r);
    image("Under", {-860, 440}, {200, 200}, "", {0, 1, 0, 1});  // in the top left corner
    rt::Object& cover = image("Cover", {0, 0}, {1920, 1080}, "red");
    cover.find<rt::Image>()->keepAspect = false;  // the whole window
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(near(at(draw(), {-860, 440}), kRed));
    c.uncover(cover);
    EXPECT_GT(at(draw(), {-860, 440}).g, 100) << "the green square shows (through)";
  }
}

// Headless frames are drawn straight into the target's pixels where SDL
// would draw the same: a scene with every kind of draw, animated over a
// few frames (turning, growing, fading, moving, the still layer composed
// and reused, a cover hiding what lies under it), must come out byte for
// byte as SDL's own renderer draws it, headless and (on SDL's dummy video
// driver) in a window, where frames go through target textures.
TEST_F(RenderTest, DrawingIntoThePixelsMatchesSdlsRenderer) {
  // Soft edges, gradients and see-through parts: every blend formula is used.
  picture("soft", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="90">
    <defs><radialGradient id="g"><stop offset="0" stop-color="#ffcc00"/><stop offset="1" stop-color="#3050ff" stop-opacity="0.4"/></radialGradient></defs>
    <ellipse cx="60" cy="45" rx="56" ry="40" fill="url(#g)"/>
    <rect x="10" y="10" width="40" height="25" fill="#20a040" opacity="0.7"/></svg>)svg");
  picture("room", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="135">
    <defs><linearGradient id="w"><stop offset="0" stop-color="#ffeedd"/><stop offset="1" stop-color="#80c0a0"/></linearGradient></defs>
    <rect width="240" height="135" fill="url(#w)"/><circle cx="170" cy="60" r="30" fill="#c03030"/></svg>)svg");
  const std::string font = std::string(TEST_BUILD_DIR) + "/assets/fonts/Andika-Regular.ttf";
  struct Scene {
    rt::World world;
    std::unique_ptr<rt::Renderer> renderer;
    std::vector<rt::Object*> o;
  };
  auto build = [&](Scene& sc, bool throughSdl, bool headless = true) {
    rt::WindowOptions opt;
    opt.headless = headless;
    opt.width = 400;  // wider than the canvas: bleeding objects fill the margins
    opt.height = 200;
    opt.picturesDir = (dir_ / "pictures").string();
    opt.fontFile = font;
    opt.drawThroughSdl = throughSdl;
    sc.renderer = rt::Renderer::create(opt, sc.world);
    auto add = [&](const char* name, Vec2 pos, Vec2 size, const char* sprite, Color c = {1, 1, 1, 1},
                   rt::Object* parent = nullptr) -> rt::Object& {
      auto& o = sc.world.createObject(name, parent);
      o.setLocalPosition({pos.x, pos.y, 0});
      o.setSize(size);
      o.setHasRect(true);
      auto& img = o.attach<rt::Image>();
      img.sprite.name = sprite;
      img.color = c;
      sc.o.push_back(&o);
      return o;
    };
    add("Under", {0, 0}, {1920, 1080}, "soft");                                    // 0: hidden by the room
    add("Room", {0, 0}, {2688, 1536}, "room").attach<rt::Bleed>();          // 1
    add("Spin", {-500, 200}, {500, 380}, "soft");                                  // 2
    add("Grow", {400, 250}, {400, 300}, "soft");                                   // 3
    add("Stretch", {0, -300}, {700, 200}, "soft").find<rt::Image>()->keepAspect = false;  // 4
    add("Fade", {600, -250}, {300, 230}, "soft", {1, 0.6f, 0.8f, 0.5f});           // 5
    for (int m = 0; m < 3; ++m) {                                                  // 6, 7, 8
      auto& f = *add("Fill", {-700.f + 260 * m, -380}, {240, 180}, "soft").find<rt::Image>();
      f.fillAmount = 0.6f;
      f.fillMethod = static_cast<rt::FillMethod>(m);
    }
    add("Mirror", {100, 380}, {260, 200}, "soft").setLocalScale({-1, 1, 1});      // 9
    add("Dim", {0, 0}, {3840, 2160}, "", {1, 1, 1, 0.3f}).attach<rt::Bleed>();  // 10
    rt::Object& win = add("Window", {-300, -50}, {300, 200}, "");                 // 11
    win.attach<rt::ClipChildren>();
    add("Clipped", {120, 60}, {260, 200}, "soft", {1, 1, 1, 1}, &win).setLocalEuler({0, 0, 20});  // 12
    auto& label = sc.world.createObject("Label");                                 // 13
    label.setLocalPosition({200, 0, 0});
    label.setSize({700, 200});
    label.setHasRect(true);
    auto& t = label.attach<rt::Text>();
    t.text = "Open wide";
    t.fontSize = 90;
    t.color = {0.2f, 0.3f, 0.9f, 0.9f};
    sc.o.push_back(&label);
  };
  Scene sdl, direct, window;
  build(sdl, true);
  build(direct, false);
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool windowed = driver && std::string(driver) == "dummy";
  if (windowed) build(window, false, false);
  auto animate = [](Scene& sc, int k) {
    k %= 30;
    sc.o[2]->setLocalEuler({0, 0, 7.f * k});
    const float g = 0.5f + 0.07f * static_cast<float>(k % 9);
    sc.o[3]->setLocalScale({g, g, 1});
    sc.o[5]->find<rt::Image>()->color.a = 0.2f + 0.05f * static_cast<float>(k % 7);
    sc.o[12]->setLocalPosition({120.f + 9 * k, 60, 0});
    const float ts = k < 8 ? 1 : 0.8f + 0.03f * static_cast<float>(k);
    sc.o[13]->setLocalScale({ts, ts, 1});
    if (k == 20) sc.o[1]->find<rt::Image>()->color.a = 0.7f;  // the room uncovers what is under it
  };
  // The first round rasterises every size the animation draws at (frames
  // read back wait for them): in the second, each draw finds the same
  // textures held in every renderer, whenever its workers finished them.
  for (int k = 0; k < 60; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    rt::Picture a;
    std::string error;
    for (Scene* sc : {&sdl, &direct, &window}) {
      if (!sc->renderer) continue;
      animate(*sc, k);
      sc->world.step(1.0 / 60, 1.0 / 60);
      sc->renderer->render(sc->world);
    }
    ASSERT_TRUE(sdl.renderer->readFrame(a, &error)) << error;
    if (k < 30) {
      for (Scene* sc : {&direct, &window})
        if (sc->renderer) {
          ASSERT_TRUE(sc->renderer->readFrame(a, &error)) << error;
        }
      continue;
    }
    for (Scene* sc : {&direct, &window}) {
      if (!sc->renderer) continue;
      rt::Picture b;
      ASSERT_TRUE(sc->renderer->readFrame(b, &error)) << error;
      ASSERT_EQ(a.rgb.size(), b.rgb.size());
      std::size_t first = a.rgb.size();
      for (std::size_t i = 0; i < a.rgb.size() && first == a.rgb.size(); ++i)
        if (a.rgb[i] != b.rgb[i]) first = i;
      EXPECT_EQ(first, a.rgb.size()) << (sc == &window ? "in a window" : "headless") << ": first difference at ("
                                     << (first / 3) % a.width << "," << (first / 3) / a.width << ")";
    }
  }
}

// A window without an accelerated renderer (SDL's dummy driver has none)
// draws its frames into a target of its own and copies each to the window:
// the window shows the headless renderer's pixels, keeps the frame before
// while a new view is held for its pictures, and after a resize draws at
// the new size with its pictures made again for the new target.
TEST_F(RenderTest, AWindowWithoutAcceleratedRendererShowsTheHeadlessPixels) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "opens windows on SDL's dummy driver only";
  std::string slow = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)";
  slow += R"(<rect width="200" height="100" fill="#00ff00"/>)";
  for (int i = 0; i < 6000; ++i)  // slow to rasterise: the workers are still on it
    slow += R"(<circle cx=")" + std::to_string(i % 200) + R"(" cy=")" + std::to_string((i * 7) % 100) +
            R"(" r="0.4" fill="#00ff00"/>)";
  picture("slow-green", slow + "</svg>");
  const std::string font = std::string(TEST_BUILD_DIR) + "/assets/fonts/Andika-Regular.ttf";
  const std::string title = "render test " + std::to_string(getpid());
  struct Scene {
    rt::World world;
    std::unique_ptr<rt::Renderer> renderer;
  };
  auto build = [&](Scene& sc, bool headless, int w, int h) {
    rt::WindowOptions opt;
    opt.headless = headless;
    opt.width = w;
    opt.height = h;
    opt.title = title;
    opt.picturesDir = (dir_ / "pictures").string();
    opt.fontFile = font;
    sc.renderer = rt::Renderer::create(opt, sc.world);
    auto add = [&](const char* name, Vec2 pos, Vec2 size, const char* sprite) -> rt::Object& {
      auto& o = sc.world.createObject(name);
      o.setLocalPosition({pos.x, pos.y, 0});
      o.setSize(size);
      o.setHasRect(true);
      o.attach<rt::Image>().sprite.name = sprite;
      return o;
    };
    add("Room", {0, 0}, {2688, 1536}, "halves").attach<rt::Bleed>();
    add("Turned", {-400, 100}, {500, 300}, "wide").setLocalEuler({0, 0, 30});
    add("Faded", {300, -200}, {400, 400}, "red").find<rt::Image>()->color.a = 0.5f;
    auto& label = sc.world.createObject("Label");
    label.setSize({800, 200});
    label.setHasRect(true);
    auto& t = label.attach<rt::Text>();
    t.text = "Say aah";
    t.fontSize = 100;
  };
  auto frameOf = [](Scene& sc) {
    sc.world.step(1.0 / 60, 1.0 / 60);
    sc.renderer->render(sc.world);
    rt::Picture p;
    std::string error;
    EXPECT_TRUE(sc.renderer->readFrame(p, &error)) << error;
    return p;
  };
  Scene window;
  build(window, false, 400, 200);
  SDL_Window* win = nullptr;
  for (Uint32 id = 1; id < 1000 && !win; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && title == SDL_GetWindowTitle(w)) win = w;
  ASSERT_NE(win, nullptr);
  // What the window shows, as 24-bit RGB.
  auto shown = [&] {
    rt::Picture p;
    SDL_Surface* s = SDL_GetWindowSurface(win);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    if (!s) return p;
    p.width = s->w;
    p.height = s->h;
    p.rgb.resize(static_cast<std::size_t>(s->w) * s->h * 3);
    EXPECT_EQ(SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB24,
                                p.rgb.data(), s->w * 3),
              0)
        << SDL_GetError();
    return p;
  };
  auto same = [](const rt::Picture& a, const rt::Picture& b) {
    if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure()
                                                         << a.width << "x" << a.height << " against " << b.width
                                                         << "x" << b.height;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
      if (a.rgb[i] != b.rgb[i])
        return ::testing::AssertionFailure() << "first difference at (" << (i / 3) % a.width << ","
                                             << (i / 3) / a.width << ")";
    return ::testing::AssertionSuccess();
  };
  for (const auto& [w, h] : {std::pair{400, 200}, std::pair{360, 270}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    if (w != 400) {
      SDL_SetWindowSize(win, w, h);
      EXPECT_TRUE(window.renderer->pollEvents(window.world));
    }
    Scene headless;
    build(headless, true, w, h);
    rt::Picture inWindow, alone;
    for (int k = 0; k < 3; ++k) {  // the second and later find every picture held
      inWindow = frameOf(window);
      alone = frameOf(headless);
    }
    EXPECT_TRUE(same(inWindow, alone));
    EXPECT_TRUE(same(shown(), inWindow)) << "the window shows the frame";
  }
  // A new view held for its pictures leaves the frame before in the window.
  const rt::Picture before = shown();
  auto& popup = window.world.createObject("Popup");
  popup.setSize({1920, 1080});
  popup.setHasRect(true);
  popup.attach<rt::Image>().sprite.name = "slow-green";
  window.world.step(1.0 / 60, 1.0 / 60);
  window.renderer->render(window.world);
  EXPECT_TRUE(same(shown(), before)) << "held";
  const rt::Picture now = frameOf(window);
  EXPECT_TRUE(same(shown(), now));
  EXPECT_FALSE(same(now, before)) << "the view shows once its pictures are ready";
}

TEST(PictureSizes, TexturesCoverTheDrawnWidthWithoutWaste) {
  // Steps of seven per cent try over a hundred widths, from below one pixel to past the limit of
  // 4096. A texture may be up to half as wide again as the drawn width, as with 384 for 300, and
  // tiny pictures may use up to 8 pixels.
  for (float drawn = 0.5f; drawn < 5000; drawn *= 1.07f) {
    const int w = rt::render_detail::textureWidthFor(drawn, 4096);
    EXPECT_GE(w, std::min(drawn, 4096.f)) << drawn;
    EXPECT_LE(w, std::max(8.f, drawn * 1.5f)) << drawn;
  }
}

// With no thread to be had (the system refused them), the drawing
// libraries load when first asked for, the check of our drawing against
// SDL's runs in the first frame, warmed pictures are rasterised at once,
// resting ones are unpacked here and texts are rendered by their draw:
// nothing waits for a thread that never came.
TEST_F(RenderTest, DrawsWhenNoThreadCanBeStarted) {
  test_support::FailedThreadStarts noThreads;
  rt::loadDrawingLibrariesAhead();
  open(640, 360, std::string(TEST_BUILD_DIR) + "/assets/fonts/Andika-Regular.ttf");
  image("Left", {-480, 0}, {960, 1080}, "red");
  auto& label = world_.createObject("Label");
  label.setLocalPosition({480, 0, 0});
  label.setSize({800, 400});
  label.setHasRect(true);
  auto& t = label.attach<rt::Text>();
  t.text = "Hello kitten";
  t.fontSize = 120;
  t.color = {1, 1, 1, 1};
  const Frame f = draw();
  EXPECT_TRUE(near(at(f, {-480, 0}), kRed));
  int lit = 0;
  for (float x = 100; x <= 860; x += 4)
    if (!near(at(f, {x, 0}), kBlack, 10)) ++lit;
  EXPECT_GT(lit, 10) << "the text is drawn";

  // The cache alone: a picture warmed is rasterised at once; one drawn,
  // rested packed and drawn again is unpacked here, as a worker would.
  renderer_.reset();
  SoftwareTarget soft = softwareTarget();
  ASSERT_TRUE(soft.renderer) << SDL_GetError();
  rt::Log log;
  picture("stripes", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="50" fill="#00ff00"/><rect y="50" width="100" height="50" fill="#ffffff"/></svg>)");
  rt::render_detail::PictureCache cache(soft.renderer.get(), (dir_ / "pictures").string(), log, 4096);
  cache.warm("halves", 300, 1);
  cache.collect(1, 1);
  EXPECT_EQ(cache.warming(), 0u) << "rasterised when warmed";
  ASSERT_NE(cache.texture("halves", 300, 2), nullptr);
  ASSERT_NE(cache.texture("stripes", 300, 2), nullptr);
  const std::size_t both = cache.textureBytes();
  cache.endFrame(100);  // not drawn for a second and a half (nor forgotten)
  ASSERT_LT(cache.textureBytes(), both) << "'stripes' rests packed";
  cache.collect(101, std::size_t(64) << 20);
  bool ready = false;
  for (int i = 0; i < 3 && !ready; ++i) ready = cache.ready("stripes", 300, false);
  EXPECT_TRUE(ready);
  EXPECT_EQ(cache.textureBytes(), both);
}

}  // namespace

// The picture build step, run on a small set of its own.
class PictureStep : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from here before dir_ is set, which is why TearDown checks for an empty
    // path before it removes anything.
    if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    dir_ = fs::temp_directory_path() /
           ("picture_step_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "own");
    fs::create_directories(dir_ / "templates");
    fs::create_directories(dir_ / "out");
    // The text "ours" sets this file apart from the icon of the same name in the set below, so a
    // test can tell which one was written.
    write("own/cat-face.svg", R"(<svg width="300" height="200">ours</svg>)");
    write("own/panel-popup.svg", R"(<svg width="900" height="640"></svg>)");
    // The set's size of 32 x 32 applies unless an icon gives its own, as "wide" does with 48. The
    // alias has no body and borrows that of "dog", mirrored.
    write("icons.json", R"({"prefix": "fluent-emoji-flat", "width": 32, "height": 32,
      "icons": {"cat-face": {"body": "<path d='emoji cat'/>"}, "dog": {"body": "<path d='dog'/>"},
                "wide": {"body": "<path/>", "width": 48}},
      "aliases": {"dog-flipped": {"parent": "dog", "hFlip": true}}})");
    // Names come from an image's sprite and from a list in a component's fields, also in children.
    // The text value is there to show that ordinary strings are not taken for pictures.
    write("templates/View.json", R"({"name": "View", "image": {"sprite": "dog"},
      "children": [{"name": "Fx", "components": [{"type": "E", "fields": {"sprites": ["wide", "cat-face"]}}]},
                   {"name": "Say", "text": {"text": "not a picture"}}]})");
    write("out/stale.svg", "<svg/>");
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  void write(const std::string& file, const std::string& text) { std::ofstream(dir_ / file) << text; }
  std::string read(const std::string& file) {
    std::ifstream in(dir_ / file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Runs the step; returns its exit status, its output in `output`.
  int run(const std::string& extraArgs, std::string* output = nullptr) {
    const fs::path log = dir_ / "log.txt";
    // Paths are quoted for the shell here, but extraArgs goes in as it is, so callers quote their
    // own. Both output streams go to the log, which each run overwrites.
    const std::string cmd = "node '" TEST_SOURCE_DIR "/scripts/pictures.mjs' --templates '" +
                            (dir_ / "templates").string() + "' --own '" + (dir_ / "own").string() +
                            "' --icons '" + (dir_ / "icons.json").string() + "' --extra '" +
                            (dir_ / "extra.txt").string() + "' --out '" + (dir_ / "out").string() +
                            "' " + extraArgs + " >'" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    if (output) *output = read("log.txt");
    return status;
  }
  fs::path dir_;
};

TEST_F(PictureStep, WritesOwnPicturesAndTheEmojiTheTemplatesUse) {
  // No template uses "dog-flipped", so only this list can bring it in; the line starting with # is
  // skipped.
  write("extra.txt", "# set by code\ndog-flipped\n");
  std::string out;
  ASSERT_EQ(run("", &out), 0) << out;
  EXPECT_EQ(read("out/cat-face.svg"), read("own/cat-face.svg")) << "our own picture wins over the emoji";
  EXPECT_TRUE(fs::exists(dir_ / "out/panel-popup.svg")) << "own pictures are always there";
  const std::string dog = read("out/dog.svg");
  // Icons are written at eight times their own size: 32 becomes 256, and the 48 of "wide" becomes
  // 384.
  EXPECT_NE(dog.find(R"(viewBox="0 0 32 32" width="256" height="256")"), std::string::npos) << dog;
  EXPECT_NE(dog.find("<path d='dog'/>"), std::string::npos) << dog;
  EXPECT_NE(read("out/wide.svg").find(R"(width="384" height="256")"), std::string::npos);
  EXPECT_NE(read("out/dog-flipped.svg").find("scale(-1 1)"), std::string::npos) << "an alias keeps its flip";
  EXPECT_FALSE(fs::exists(dir_ / "out/stale.svg")) << "pictures no longer used are removed";
  EXPECT_FALSE(fs::exists(dir_ / "out/not a picture.svg"));

  // The app's own list is used when it gives one.
  write("list-app.sh", "#!/bin/sh\n[ \"$1\" = --list-pictures ] && printf 'wide\\n'\n");
  fs::permissions(dir_ / "list-app.sh", fs::perms::owner_all);
  // Emptied so that the alias from the first run is no longer asked for and "wide" is the only
  // icon wanted.
  write("extra.txt", "");
  ASSERT_EQ(run("--app '" + (dir_ / "list-app.sh").string() + "'", &out), 0) << out;
  EXPECT_TRUE(fs::exists(dir_ / "out/wide.svg"));
  // The template still names "dog", but the app's list replaces what the templates say, so the
  // file from the first run is removed.
  EXPECT_FALSE(fs::exists(dir_ / "out/dog.svg")) << out;
}

TEST_F(PictureStep, FailsOnUnknownOrUnsafeNames) {
  // All unknown names are reported in one message in alphabetical order, not in the order of the
  // list. Names with a path in them are refused too, and the message repeats them.
  const struct {
    const char* extra;
    const char* message;
  } cases[] = {
      {"no-such-icon\nalso-missing\n", "also-missing, no-such-icon"},
      {"../../outside\n", "../../outside"},
      {"sub/dir\n", "sub/dir"},
  };
  for (const auto& c : cases) {
    write("extra.txt", c.extra);
    std::string out;
    EXPECT_NE(run("", &out), 0) << c.extra;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  EXPECT_FALSE(fs::exists(dir_ / "outside.svg"));
}
