// A seeded headless play-through of the cat replays exactly: the final state
// (the --state-out file, with the run's folders replaced by placeholders) and
// where everything in motion was every 10 frames (--motion-every) are pinned
// by their hash. A change that alters what the play-through does (timings,
// the order of steps, random draws, log lines, cues, saved preferences) or
// how things move (an easing, a tween's time, a fade) changes the hash.
//
// When such a change is intended: run this test, check the state it wrote
// (determinism-state.json in the build folder, printed path in the failure)
// against what the change should do, then set kPinnedHash to the hash the
// failure names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/lib/app.h"
#include "tests/temp_folder.h"

namespace {

constexpr std::uint64_t kPinnedHash = 0xb13d14e36604d599ull;
constexpr int kSeed = 20240611;

using json = nlohmann::json;  // keys sorted: the hash does not hang on their order

void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// Replaces the run's folders in every text of the state with placeholders.
void dropPaths(json& j, const std::string& dataDir) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    replaceAll(s, dataDir, "<data>");
    replaceAll(s, TEST_BUILD_DIR, "<build>");
    replaceAll(s, TEST_SOURCE_DIR, "<source>");
    j = s;
  } else if (j.is_structured()) {
    for (auto& v : j) dropPaths(v, dataDir);
  }
}

std::uint64_t fnv1a(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

std::string hex(std::uint64_t h) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llxull", static_cast<unsigned long long>(h));
  return buf;
}

class Determinism : public test_support::TempFolderTest {
 protected:
  Determinism() : TempFolderTest("pawclinic-determinism") {}

  // Plays the cat's scenario once in a fresh data folder; returns the
  // state with paths replaced, dumped as text.
  std::string playThrough(const std::string& name) {
    const std::string data = path(name);
    const std::string out = path(name + "-state.json");
    // English whatever the machine's locale.
    const int code = app::run({"--headless", "--lang", "en", "--seed", std::to_string(kSeed), "--data-dir", data,
                               "--script", std::string(TEST_SOURCE_DIR) + "/assets/scenarios/cat.txt",
                               "--state-out", out, "--motion-every", "10"});
    EXPECT_EQ(code, 0) << "the cat's scenario must pass for its state to mean anything";
    json state = json::parse(read(out), nullptr, false);
    EXPECT_FALSE(state.is_discarded()) << out;
    dropPaths(state, data);
    return state.dump(1);
  }
};

TEST_F(Determinism, TheCatsSeededPlayThroughEndsInThePinnedState) {
  // Without the emoji pictures (the npm install has not run) every view logs
  // missing pictures and the state says nothing about the game.
  const std::filesystem::path pictures = std::string(TEST_BUILD_DIR) + "/assets/pictures";
  std::error_code ec;
  if (!std::filesystem::is_directory(pictures, ec) || std::filesystem::is_empty(pictures, ec))
    GTEST_SKIP() << "no pictures in " << pictures.string() << ": run `npm ci` and build again";
  const std::string first = playThrough("first");
  const std::string second = playThrough("second");
  ASSERT_EQ(first, second) << "two runs in one process differ: state leaks from one run into the next";
  ASSERT_NE(first.find("\"motion\""), std::string::npos) << "the state has no motion trace";
  // Headless photos are named by the game's clock: the albums hold the same
  // names. (Their pixels may differ where a picture was still being
  // rasterised when the photo was taken, as on a slow machine.)
  auto album = [&](const std::string& name) {
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(path(name + "/PhotoHarbour")))
      files.insert(e.path().filename().string());
    return files;
  };
  const auto photos = album("first");
  EXPECT_FALSE(photos.empty());
  EXPECT_EQ(photos, album("second"));

  const std::uint64_t hash = fnv1a(first);
  if (hash != kPinnedHash) {
    const std::string kept = std::string(TEST_BUILD_DIR) + "/determinism-state.json";
    put(kept, first);
    ADD_FAILURE() << "the cat's play-through with seed " << kSeed << " ended in another state: hash "
                  << hex(hash) << ", pinned " << hex(kPinnedHash) << ". The state is in " << kept
                  << "; if the change is intended, set kPinnedHash in " << __FILE__ << " to "
                  << hex(hash) << ".";
  }
}

}  // namespace
