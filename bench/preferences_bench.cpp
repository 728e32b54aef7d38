// What a preference change costs the frame it is made in: the change, and
// the end of the frame that hands the content to the writer thread. The
// disk work itself is measured apart, as the writer thread does it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/store.h"

namespace {

std::string freshFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "pawclinic-prefs-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

const std::string kSave = R"({
  "AnimalSelected": 2, "ButtonActive": 5, "PolicyLink": 1, "GDPR_Consent": 1,
  "admobBanner": "ca-app-pub-0000000000000000/0000000000"
})";

// Three changes in one frame, as the wrap-up makes, then the end of frame.
void BM_FrameWithPreferenceChanges(benchmark::State& state) {
  const std::string dir = freshFolder();
  {
    rt::World w;
    auto& p = w.system<rt::Preferences>();
    p.open(dir + "/preferences.json");
    int n = 0;
    for (auto _ : state) {
      p.setInt("AnimalSelected", n % 5);
      p.setInt("ButtonActive", n);
      p.setString("admobBanner", std::to_string(n++));
      w.step(1.0 / 60, 1.0 / 60);
    }
    p.save();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameWithPreferenceChanges)->Unit(benchmark::kMicrosecond);

// One atomic write of a save: what the writer thread spends per write.
void BM_AtomicSaveOnTheWriterThread(benchmark::State& state) {
  const std::string dir = freshFolder();
  for (auto _ : state) benchmark::DoNotOptimize(rt::writeFileAtomic(dir + "/preferences.json", kSave));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AtomicSaveOnTheWriterThread)->Unit(benchmark::kMicrosecond);

}  // namespace
