// The command line: values, forms and the one-line errors that name the
// option at fault.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/lib/options.h"

namespace {

using app::parseOptions;

// Passes argument lists to parseOptions and checks either the parsed values or the one-line error.
// Most lists are written as one string and cut at spaces here; a run of spaces yields no empty
// argument. An argument that is empty or contains a space cannot be written that way, so tests
// that need such text hand over a vector directly. The error tests look for a fragment of the
// message, then check that it stays on a single line.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last word has no space after it to push it, so it is added here.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

TEST(Options, DefaultsAndEveryOption) {
  auto d = parseOptions({});
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.options.fps, 60);
  // Seed and maxSeconds are optionals: unset differs from zero, and --max-seconds=0 further down
  // counts as a given value.
  EXPECT_FALSE(d.options.seed);
  EXPECT_FALSE(d.options.maxSeconds);
  EXPECT_FALSE(d.options.headless);

  // The seed is 2^64 - 1, the largest unsigned 64-bit value. Reading it through a signed integer
  // or a double would not give it back exactly.
  auto p = parseOptions(split("--headless --fps 30 --seed 18446744073709551615 --data-dir d "
                              "--script s.txt --state-out o.json --max-seconds 2.5 --assets a "
                              "--sandbox --fullscreen --window 800x600 --list-pictures --list-sounds --frame-stats f.txt"));
  ASSERT_TRUE(p.ok()) << p.error;
  const auto& o = p.options;
  EXPECT_TRUE(o.headless && o.sandbox && o.fullscreen && o.listPictures && o.listSounds);
  EXPECT_EQ(o.fps, 30);
  EXPECT_EQ(*o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.stateOut, "o.json");
  EXPECT_EQ(o.frameStats, "f.txt");
  EXPECT_DOUBLE_EQ(*o.maxSeconds, 2.5);
  EXPECT_EQ(o.assetsDir, "a");
  EXPECT_EQ(o.windowWidth, 800);
  EXPECT_EQ(o.windowHeight, 600);
}

TEST(Options, ValueAfterEqualsSign) {
  // Given as a vector because split would cut "/x y" in two.
  auto p = parseOptions({"--fps=24", "--data-dir=/x y", "--max-seconds=0"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(p.options.fps, 24);
  EXPECT_EQ(p.options.dataDir, "/x y");
  EXPECT_DOUBLE_EQ(*p.options.maxSeconds, 0);
}

TEST(Options, BadCommandLinesNameTheCulprit) {
  struct Case {
    const char* args;
    const char* error;
  };
  // The numeric rows sit just outside the limits: 0 and 1001 for a range of 1 to 1000, and 2^64
  // for the seed. The values -1 and inf need refusing on purpose, since the C library's number
  // functions accept both, turning -1 into a huge unsigned number.
  const Case cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"stray", "unexpected argument 'stray'"},
      {"--fps", "--fps: needs a value"},
      {"--fps 0", "--fps: '0' is not a whole number from 1 to 1000"},
      {"--fps 1001", "--fps: '1001' is not"},
      {"--fps 30.5", "--fps: '30.5' is not"},
      {"--fps -5", "--fps: '-5' is not"},
      {"--seed -1", "--seed: '-1' is not"},
      {"--seed 18446744073709551616", "--seed: '18446744073709551616' is not"},
      {"--max-seconds -1", "--max-seconds: '-1' is not"},
      {"--max-seconds inf", "--max-seconds: 'inf' is not"},
      {"--max-seconds 2s", "--max-seconds: '2s' is not"},
      {"--window 800", "--window: '800' is not a size"},
      {"--window 0x600", "--window: '0x600'"},
      {"--window 800x", "--window: '800x'"},
      {"--headless=yes", "--headless: takes no value"},
      {"--data-dir=", "--data-dir: needs a path"},
  };
  for (const auto& c : cases) {
    auto p = parseOptions(split(c.args));
    EXPECT_FALSE(p.ok()) << c.args;
    EXPECT_NE(p.error.find(c.error), std::string::npos) << c.args << " -> " << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line: " << p.error;
  }
  // What the user typed is shown on one line, control bytes (a newline, a
  // terminal escape) as '?', and a long argument cut short.
  const std::pair<std::vector<std::string>, std::string> shown[] = {
      {{"--fps", "3\n0"}, "--fps: '3?0' is not"},
      {{"--bo\x1b[2Jgus"}, "unknown option '--bo?[2Jgus'"},
      {{"stray\r\nfake: line"}, "unexpected argument 'stray??fake: line'"},
      {{std::string(5000, 'x')}, "unexpected argument 'xxx"},
  };
  // Each control byte becomes its own '?', so the pair \r\n shows as two.
  for (const auto& [args, error] : shown) {
    auto p = parseOptions(args);
    EXPECT_NE(p.error.find(error), std::string::npos) << p.error;
    // Where char is signed, bytes from 0x80 up are negative; without c >= 0 they would count as
    // control characters.
    EXPECT_TRUE(std::none_of(p.error.begin(), p.error.end(), [](char c) { return c >= 0 && c < 0x20; })) << p.error;
    // The last row's argument alone has 5000 characters, so this holds only if it was cut.
    EXPECT_LT(p.error.size(), 400u);
  }
}

}  // namespace
