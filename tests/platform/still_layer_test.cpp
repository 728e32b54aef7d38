// The still layer against a frame drawn whole: a room under a dim and a
// popup, a window clipping its children (one moving, so drawn after the
// layer), a hint hand idling off the target, a part under the dim that
// changes now and then and pieces laid on the popup one by one. Every
// frame a renderer that has drawn all the frames before (its layer, the
// base under it, the clips taken up after it) shows must be the frame a
// renderer drawing this one alone shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using rt::Color;
using rt::Vec2;

class StillLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    dir_ = fs::temp_directory_path() / ("still_layer_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // A room with a gradient, a picture with soft edges and see-through parts.
    write("room", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="135">
      <defs><linearGradient id="w"><stop offset="0" stop-color="#ffeedd"/><stop offset="1" stop-color="#80c0a0"/></linearGradient></defs>
      <rect width="240" height="135" fill="url(#w)"/><circle cx="170" cy="60" r="30" fill="#c03030"/></svg>)svg");
    write("soft", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="90">
      <ellipse cx="60" cy="45" rx="56" ry="40" fill="#3050ff" fill-opacity="0.7"/>
      <rect x="10" y="10" width="40" height="25" fill="#20a040"/></svg>)svg");
    write("white", R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="#ffffff"/></svg>)svg");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& svg) { std::ofstream(dir_ / (name + ".svg")) << svg; }

  std::unique_ptr<rt::Renderer> renderer(rt::World& world) const {
    rt::WindowOptions o;
    o.headless = true;
    o.width = 400;  // wider than the canvas: the dim bleeds into the margins
    o.height = 200;
    o.picturesDir = dir_.string();
    return rt::Renderer::create(o, world);
  }

  fs::path dir_;
};

// The scene, the same in every world it is built in.
struct Scene {
  rt::World world;
  std::vector<rt::Object*> o;

  rt::Object& add(const char* name, Vec2 pos, Vec2 size, const char* sprite, Color c = {1, 1, 1, 1},
                  rt::Object* parent = nullptr) {
    auto& obj = world.createObject(name, parent);
    obj.setLocalPosition({pos.x, pos.y, 0});
    obj.setSize(size);
    obj.setHasRect(true);
    auto& img = obj.attach<rt::Image>();
    img.sprite.name = sprite;
    img.color = c;
    o.push_back(&obj);
    return obj;
  }

  Scene() {
    add("Room", {0, 0}, {2688, 1536}, "room").attach<rt::Bleed>();          // 0
    rt::Object& window = add("Window", {-500, 150}, {400, 300}, "soft");     // 1
    window.attach<rt::ClipChildren>();
    add("Framed", {0, 0}, {500, 200}, "soft", {1, 1, 1, 1}, &window);        // 2: still, clipped
    add("Peeking", {150, 0}, {300, 300}, "soft", {1, 0.8f, 0.8f, 1}, &window);  // 3: moves, clipped
    add("Hand", {-3000, 0}, {200, 200}, "soft");                             // 4: idles off the target
    add("Face", {300, 100}, {300, 300}, "soft").setLocalEuler({0, 0, 10});   // 5: under the dim
    add("Dim", {0, 0}, {3840, 2160}, "white", {0.1f, 0.05f, 0.15f, 0.6f}).attach<rt::Bleed>();  // 6
    add("Panel", {0, 0}, {1000, 700}, "soft").find<rt::Image>()->keepAspect = false;            // 7
    for (int i = 0; i < 4; ++i) {                                            // 8 to 11: laid one by one
      rt::Object& piece = add("Piece", {-300.f + 200 * i, -100}, {160, 160}, "soft");
      piece.setLocalEuler({0, 0, 90.f * i});
      piece.find<rt::Image>()->setEnabled(false);
    }
    add("Dragged", {-600, -300}, {200, 150}, "soft").setLocalEuler({0, 0, 30});  // 12
  }

  // The clipped child moves at first and near the end (drawn after the
  // layer, within the clip of a window in it), holds still between (the
  // layer grows over the popup, the one before kept as its base); pieces
  // are laid and the face turns (the layer is laid anew on its base); the
  // window's own picture changes once (the base goes too).
  void animate(int k) {
    if (k < 20 || (k >= 80 && k < 86)) o[3]->setLocalPosition({150.f + 13 * static_cast<float>(k % 20), 0, 0});
    if (k == 60) o[2]->find<rt::Image>()->color = {0.6f, 1, 0.6f, 1};
    o[4]->setLocalPosition({-3000.f + 40 * static_cast<float>(k % 10), 0, 0});
    if (k == 70) o[4]->setLocalPosition({-800, -200, 0});  // the hand comes onto the target
    if (k % 25 == 24) o[5]->setLocalEuler({0, 0, 10.f + static_cast<float>(k)});
    if (k % 15 == 14 && k / 15 < 4) o[8 + k / 15]->find<rt::Image>()->setEnabled(true);
    o[12]->setLocalPosition({-600.f + 17 * static_cast<float>(k), -300, 0});
  }
};

TEST_F(StillLayer, FramesDrawnOnTheLayerAreFramesDrawnWhole) {
  Scene played, alone;
  std::unique_ptr<rt::Renderer> r = renderer(played.world);
  for (int k = 0; k < 90; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    played.animate(k);
    alone.animate(k);
    played.world.step(1.0 / 60, 1.0 / 60);
    alone.world.step(1.0 / 60, 1.0 / 60);
    r->render(played.world);
    rt::Picture a;
    std::string error;
    ASSERT_TRUE(r->readFrame(a, &error)) << error;
    if (k < 20 || k % 3 != 0) continue;  // the first frames settle the layer
    std::unique_ptr<rt::Renderer> whole = renderer(alone.world);
    whole->render(alone.world);
    rt::Picture b;
    ASSERT_TRUE(whole->readFrame(b, &error)) << error;
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    std::size_t first = a.rgb.size();
    for (std::size_t i = 0; i < a.rgb.size() && first == a.rgb.size(); ++i)
      if (a.rgb[i] != b.rgb[i]) first = i;
    EXPECT_EQ(first, a.rgb.size()) << "first difference at (" << (first / 3) % a.width << ","
                                   << (first / 3) / a.width << ")";
  }
}

}  // namespace
