// A child tapping, pressing, holding and scribbling at random for a minute
// does not get through the grown-ups' gate, at the first start's consent
// (a gate with no way back) nor at the main menu. Seeded, so a failure
// names the child that got through; bench/gate_bench measures the rate over
// a thousand children.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "app/lib/random_child.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Try {
  int exit = -1;
  bool passed = false;
  int sums = 0;  // times the child's holds brought the sum up
};

Try play(const fs::path& folder, std::uint64_t seed, const char* opening) {
  app::RandomChild child;
  child.seed = seed;
  fs::create_directories(folder);
  std::ofstream(folder / "child.txt") << app::gateTryScript(child, opening);
  Try t;
  t.exit = app::run(std::vector<std::string>{"--headless", "--data-dir", (folder / "data").string(), "--seed",
                                             std::to_string(seed), "--script", (folder / "child.txt").string()});
  std::ifstream log(folder / "data" / "pawclinic.log");
  for (std::string line; std::getline(log, line);) {
    t.sums += line.find("ParentalGate: the sum shows") != std::string::npos;
    t.passed = t.passed || line.find("ParentalGate: passed") != std::string::npos ||
               line.find("ParentalGate: held") != std::string::npos;
  }
  return t;
}

TEST(RandomChild, ScriptsAreSeededAndStayOnTheScreen) {
  app::RandomChild child;
  child.seed = 7;
  const std::string a = app::randomChildScript(child);
  EXPECT_EQ(a, app::randomChildScript(child));
  child.seed = 8;
  EXPECT_NE(a, app::randomChildScript(child));
  EXPECT_NE(a.find("tap-at "), std::string::npos);
  EXPECT_NE(a.find("press-at "), std::string::npos);
  EXPECT_NE(a.find("move-by "), std::string::npos);
}

class RandomChildRuns : public test_support::TempFolderTest {
 protected:
  RandomChildRuns() : TempFolderTest("random-child") {}
};

TEST_F(RandomChildRuns, DoNotGetThroughTheGate) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  int sums = 0;
  const struct {
    const char* place;
    const char* opening;
    int children;
  } places[] = {{"consent", app::kGateAtConsent, 24}, {"menu", app::kGateAtMenu, 12}};
  for (const auto& p : places)
    for (int seed = 1; seed <= p.children; ++seed) {
      const Try t = play(path(std::string(p.place) + std::to_string(seed)), seed, p.opening);
      ASSERT_EQ(t.exit, 0) << p.place << " child " << seed << ": the run itself failed";
      EXPECT_FALSE(t.passed) << p.place << " child " << seed << " got through the gate";
      sums += t.sums;
    }
  // Not a trivial win: the children do hold long enough for the sum to show.
  EXPECT_GT(sums, 0);
}

}  // namespace
