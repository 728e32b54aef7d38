// Whether a window asks for an accelerated renderer, from what the machine
// shows without loading GL.
#include <gtest/gtest.h>

#include "platform/render/renderer_choice.h"

namespace {

using rt::AcceleratedRenderer;
using rt::render_detail::chooseRenderer;
using rt::render_detail::GpuFacts;
using rt::render_detail::GpuNode;

// Builds machine descriptions by hand and checks which renderer chooseRenderer picks for them, so
// no GPU, display server or environment variable of the test machine plays a part. The helper
// gives a machine that Auto accepts; the table changes a copy of it, or starts from empty facts,
// and compares both the decision and its stated reason. A second test covers the explicit On and
// Off settings and the words that parse into a setting.
GpuFacts gpu() {
  GpuFacts f;
  // The order matters: table rows reach the render node as nodes[1], and pop_back() removes it to
  // leave just card0.
  f.nodes = {{"card0", "i915", true}, {"renderD128", "i915", true}};
  f.serverOffersGpu = true;
  return f;
}

TEST(RendererChoice, AutoAsksForTheAcceleratedRendererOnlyWhereAGpuServesIt) {
  struct Case {
    const char* what;
    GpuFacts facts;
    bool accelerated;
    const char* why;  // a part of the reason given
  };
  // Takes the facts by value, so a row's change stays in that row; passing {} starts from default
  // facts instead of gpu().
  auto with = [](GpuFacts f, auto change) {
    change(f);
    return f;
  };
  // Rows that expect true despite a changed fact mark the limits of a refusal: an empty driver
  // name or an unset serverOffersGpu does not count against the GPU, while "vgem" or false does.
  const Case cases[] = {
      {"a GPU's render node", gpu(), true, "renderD128, i915"},
      {"no /dev/dri at all (a machine or container without a GPU)", {}, false, "no GPU render node"},
      {"only a display's card node", with(gpu(), [](GpuFacts& f) { f.nodes.pop_back(); }), false,
       "no GPU render node"},
      {"a render node this user may not open", with(gpu(), [](GpuFacts& f) { f.nodes[1].usable = false; }), false,
       "renderD128 cannot be opened"},
      {"a render node of a driver that draws nothing", with(gpu(), [](GpuFacts& f) { f.nodes[1].driver = "vgem"; }),
       false, "no GPU render node"},
      {"a render node whose driver is not known", with(gpu(), [](GpuFacts& f) { f.nodes[1].driver.clear(); }), true,
       "renderD128"},
      {"NVIDIA's own driver, no render node", with({}, [](GpuFacts& f) { f.nvidiaDevice = true; }), true, "NVIDIA"},
      {"an X server without DRI (Xvfb) on a machine with a GPU",
       with(gpu(), [](GpuFacts& f) { f.serverOffersGpu = false; }), false, "no DRI3, DRI2 or NVIDIA GLX"},
      {"not X11: the server is not asked", with(gpu(), [](GpuFacts& f) { f.serverOffersGpu.reset(); }), true,
       "renderD128"},
      {"LIBGL_ALWAYS_SOFTWARE=1", with(gpu(), [](GpuFacts& f) { f.environment = {{"LIBGL_ALWAYS_SOFTWARE", "1"}}; }),
       false, "LIBGL_ALWAYS_SOFTWARE"},
      {"LIBGL_ALWAYS_SOFTWARE=0 is off", with(gpu(), [](GpuFacts& f) { f.environment = {{"LIBGL_ALWAYS_SOFTWARE", "0"}}; }),
       true, "renderD128"},
      {"GALLIUM_DRIVER=llvmpipe", with(gpu(), [](GpuFacts& f) { f.environment = {{"GALLIUM_DRIVER", "LLVMpipe"}}; }),
       false, "GALLIUM_DRIVER is LLVMpipe"},
      {"GALLIUM_DRIVER naming a GPU's driver", with(gpu(), [](GpuFacts& f) { f.environment = {{"GALLIUM_DRIVER", "iris"}}; }),
       true, "renderD128"},
      {"MESA_LOADER_DRIVER_OVERRIDE=swrast",
       with(gpu(), [](GpuFacts& f) { f.environment = {{"MESA_LOADER_DRIVER_OVERRIDE", "swrast"}}; }), false,
       "MESA_LOADER_DRIVER_OVERRIDE"},
      {"SDL_RENDER_DRIVER=software on a GPU", with(gpu(), [](GpuFacts& f) { f.environment = {{"SDL_RENDER_DRIVER", "software"}}; }),
       false, "SDL_RENDER_DRIVER is software"},
      {"SDL_RENDER_DRIVER=opengles2 without a GPU: the user's word",
       with({}, [](GpuFacts& f) { f.environment = {{"SDL_RENDER_DRIVER", "opengles2"}}; }), true, "opengles2"},
  };
  for (const Case& c : cases) {
    const auto choice = chooseRenderer(AcceleratedRenderer::Auto, c.facts);
    EXPECT_EQ(choice.accelerated, c.accelerated) << c.what;
    // Matches a fragment, so the rest of the wording may change. Letter case counts: "LLVMpipe"
    // must be recognised as software yet reported as it was written.
    EXPECT_NE(choice.why.find(c.why), std::string::npos) << c.what << ": " << choice.why;
  }
}

TEST(RendererChoice, OnAndOffAreTakenWhateverTheMachineShows) {
  GpuFacts none;
  // With no nodes and software forced, Auto would refuse; On must still win.
  none.environment = {{"LIBGL_ALWAYS_SOFTWARE", "1"}};
  EXPECT_TRUE(chooseRenderer(AcceleratedRenderer::On, none).accelerated);
  EXPECT_FALSE(chooseRenderer(AcceleratedRenderer::Off, gpu()).accelerated);
  // Checks that the word is recognised, not which setting results, so "off" must also test true.
  for (const char* word : {"auto", "on", "off"}) EXPECT_TRUE(rt::parseAcceleratedRenderer(word)) << word;
  // Matching is exact: "On" fails by its capital, "auto " by its trailing space, and an empty word
  // does not fall back to Auto.
  for (const char* word : {"", "On", "yes", "true", "auto "}) EXPECT_FALSE(rt::parseAcceleratedRenderer(word)) << word;
}

}  // namespace
