// What fitting a text into its box costs on the text thread, with the
// game's font: a text that fits at the size asked for (one measure), and
// one that must shrink (a few sizes, each of which makes SDL_ttf load its
// letters again).
#include <benchmark/benchmark.h>

#include <SDL_ttf.h>

#include <string>

#include "platform/render/text_fit.h"

namespace {

const std::string kFont = std::string(BENCH_BUILD_DIR) + "/assets/fonts/Andika-Regular.ttf";

void fit(benchmark::State& state, const char* text, rt::render_detail::TextBox box) {
  TTF_Init();
  {
    rt::render_detail::OpenFont font(kFont);
    if (!font.ok()) {
      state.SkipWithError(font.error().c_str());
    } else {
      int size = 0;
      const bool other = state.range(0) != 0;
      for (auto _ : state) {
        // With 1: the font comes from another size, as the text thread
        // meets it between texts (SDL_ttf loads the letters again).
        if (other) font.measurer().setSize(box.pixelSize + 1);
        size = rt::render_detail::fitText(text, box, font.measurer()).pixelSize;
        benchmark::DoNotOptimize(size);
      }
      state.SetLabel("fitted at " + std::to_string(size) + " of " + std::to_string(box.pixelSize) + " px");
    }
  }
  TTF_Quit();
}

// The consent's words on the reference canvas: three lines at 44 px.
void BM_FitsAsAsked(benchmark::State& state) {
  fit(state,
      "Paw Clinic keeps its progress and photos on this device and, only if you accept, sends anonymous play "
      "statistics and asks for ads based on use.",
      {44, 26, 1080, 210});
}
BENCHMARK(BM_FitsAsAsked)->Arg(0)->Arg(1)->ArgName("fromAnotherSize")->Unit(benchmark::kMicrosecond);

// A title too long for its ribbon: it shrinks.
void BM_Shrinks(benchmark::State& state) {
  fit(state, "Tippe alle Krabbeltiere weg, eines nach dem anderen!", {60, 36, 564, 90});
}
BENCHMARK(BM_Shrinks)->Arg(0)->Arg(1)->ArgName("fromAnotherSize")->Unit(benchmark::kMicrosecond);

}  // namespace
