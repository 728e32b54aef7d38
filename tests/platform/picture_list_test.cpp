// The build's list of picture sizes: what it records is what reading each
// file gives, a start takes the pictures it describes from it, and what it
// does not describe (added or changed since) is read from its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render/picture_list.h"
#include "platform/render/caches.h"
#include "platform/render/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using namespace rt::render_detail;

// Gives each test a scratch folder of its own, into which it writes tiny SVG files and then a
// list, made by writePictureList or typed by hand. The tests then take one of two paths: they read
// the list back directly with readPictureList, or start a headless renderer on the folder and look
// at the sizes its SpriteCatalog gives and the lines left in the world's log. Files must be in
// place before the renderer is created, since that start is what reads the list.
class PictureListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a video driver already set in the environment; otherwise SDL runs
    // without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Process id and test name together keep tests running in parallel out of each other's files.
    dir_ = fs::temp_directory_path() / ("picture_list_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // caller sets its time or reads it. An existing picture is overwritten.
  void picture(const std::string& name, const std::string& svg) { std::ofstream(dir_ / (name + ".svg")) << svg; }
  std::string listText() {
    std::ifstream in(dir_ / kPictureListFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writeList(const std::string& text) { std::ofstream(dir_ / kPictureListFile, std::ios::trunc) << text; }
  // Counts lines of every level. The quotes are part of the search, so a longer name that merely
  // starts with this one does not match.
  int infoLinesNaming(rt::World& w, const std::string& name) {
    int n = 0;
    for (const auto& l : w.log().lines()) n += l.text.find("picture '" + name + "'") != std::string::npos;
    return n;
  }

  fs::path dir_;
};

TEST_F(PictureListTest, RecordsWhatReadingEachFileGives) {
  picture("fraction", R"(<svg xmlns="http://www.w3.org/2000/svg" width="33.3" height="0.1mm"/>)");
  picture("plain", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect width="16" height="16" fill="#12ab34"/></svg>)");
  picture("boxed", R"(<svg viewBox="0 0 30 40" class="framed"><circle r="3"/></svg>)");
  picture("sizeless", R"(<svg><rect width="1" height="1"/></svg>)");
  // Has a size but not the .svg ending, so it must stay out of the count.
  std::ofstream(dir_ / "notes.txt") << R"(<svg width="1" height="1"/>)";
  std::string error;
  int count = 0;
  ASSERT_TRUE(writePictureList(dir_.string(), &error, &count)) << error;
  // Four SVG files, less "sizeless", which has neither width and height nor a viewBox.
  EXPECT_EQ(count, 3);
  std::string problem;
  const auto list = readPictureList(dir_.string(), &problem);
  ASSERT_TRUE(list) << problem;
  ASSERT_EQ(list->pictures.size(), 3u);
  for (const char* name : {"fraction", "plain", "boxed"}) {
    SCOPED_TRACE(name);
    const auto text = readText((dir_ / (std::string(name) + ".svg")).string());
    const auto facts = pictureFacts(*text);
    const auto& listed = list->pictures.at(name);
    EXPECT_EQ(listed.facts.natural, facts->natural) << "the same float, not a rounded one";
    EXPECT_EQ(listed.facts.croppable, facts->croppable);
    EXPECT_EQ(listed.facts.plain, facts->plain);
    EXPECT_EQ(listed.bytes, text->size());
  }
  // The loop compares two readings by the same code; this pins one to a known value: #12ab34 over
  // the whole box, with full alpha.
  EXPECT_EQ(list->pictures.at("plain").facts.plain, (std::array<std::uint8_t, 4>{0x12, 0xab, 0x34, 0xff}));
  EXPECT_FALSE(list->pictures.at("boxed").facts.croppable) << "a root attribute beyond its size and box keeps it whole";
  EXPECT_FALSE(readPictureList((dir_ / "absent").string(), &problem));
  EXPECT_TRUE(problem.empty()) << "no list is no problem: " << problem;
}

TEST_F(PictureListTest, ABrokenLineIsNamedAndThePicturesAreReadFromTheirFiles) {
  picture("card", R"(<svg width="90" height="64"/>)");
  // Each `why` is only the start of the expected message, as it is searched for within the problem
  // text.
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"card 90 64 30 1", "expected: name width height bytes croppable colour"},
      {"card 90 64 30 1 - extra", "expected: name"},
      {"card 90 -64 30 1 -", "the size '90 -64' is not two positive numbers"},
      {"card ninety 64 30 1 -", "the size 'ninety 64' is not"},
      {"card 90 64 3.5 1 -", "the byte count '3.5' is not a whole number"},
      {"card 90 64 30 yes -", "croppable is 'yes', not 0 or 1"},
      {"card 90 64 30 1 #fff", "the colour '#fff' is neither - nor #rrggbbaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Comment, blank line and the sound entry "other" come first, so the broken line is the
    // fourth: the number reported must count skipped lines too.
    writeList("# a comment\n\nother 1 1 1 0 -\n" + std::string(c.line) + "\n");
    std::string problem;
    // One broken line refuses the whole list, the sound entry included.
    EXPECT_FALSE(readPictureList(dir_.string(), &problem));
    EXPECT_NE(problem.find(std::string(kPictureListFile) + ":4: " + c.why), std::string::npos) << problem;
  }
  // The list still on disk is that of the last case, with the colour #fff, so this start meets a
  // broken one.
  rt::World w;
  rt::WindowOptions o;
  o.headless = true;
  o.picturesDir = dir_.string();
  auto renderer = rt::Renderer::create(o, w);
  EXPECT_TRUE(w.log().contains("the list of picture sizes does not read"));
  EXPECT_EQ(w.system<rt::SpriteCatalog>().nativeSize("card"), (rt::Vec2{90, 64}));
}

// The list is trusted for what it describes: a listed picture's file is not
// read (here the list says another size than the file, to show it). What it
// does not describe is read from its file, with one line each.
TEST_F(PictureListTest, AStartTakesListedPicturesAndReadsWhatChangedSince) {
  picture("listed", R"(<svg width="100" height="100"/>)");
  picture("retouched", R"(<svg width="10" height="10"/>)");
  picture("resized", R"(<svg width="10" height="10"/>)");
  ASSERT_TRUE(writePictureList(dir_.string(), nullptr));
  std::string text = listText();
  // The trailing space makes the match end at the whole height. Only the size is replaced; the
  // recorded byte count still fits the file.
  const std::string entry = "listed 100 100 ";
  ASSERT_NE(text.find(entry), std::string::npos) << text;
  text.replace(text.find(entry), entry.size(), "listed 300 150 ");
  writeList(text);
  // Taken after the edited list is written, as the pictures' times below are set relative to it.
  const auto written = fs::last_write_time(dir_ / kPictureListFile);
  // Changed since, keeping its size in bytes: only its time tells.
  picture("retouched", R"(<svg width="20" height="10"/>)");
  // Set explicitly, because a file written right after the list could carry the same time on a
  // coarse clock.
  fs::last_write_time(dir_ / "retouched.svg", written + std::chrono::seconds(5));
  picture("resized", R"(<svg width="1000" height="10"/>)");
  // The reverse case: the time equals the list's, and only the two extra bytes of 1000 against 10
  // show the change.
  fs::last_write_time(dir_ / "resized.svg", written);
  picture("added", R"(<svg width="7" height="3"/>)");
  // Not newer than the list either, so the missing entry is the only reason to read this file.
  fs::last_write_time(dir_ / "added.svg", written);

  for (const bool readWhenAsked : {false, true}) {
    SCOPED_TRACE(readWhenAsked ? "a headless run drawing now and then" : "every frame drawn, as in a window");
    // A fresh world for each pass starts with an empty log, so the counts below do not add up
    // across passes.
    rt::World w;
    rt::WindowOptions o;
    o.headless = true;
    o.picturesReadWhenAsked = readWhenAsked;
    o.picturesDir = dir_.string();
    auto renderer = rt::Renderer::create(o, w);
    auto& catalog = w.system<rt::SpriteCatalog>();
    const struct {
      const char* name;
      rt::Vec2 size;
      int lines;
    } cases[] = {
        {"listed", {300, 150}, 0}, {"retouched", {20, 10}, 1}, {"resized", {1000, 10}, 1}, {"added", {7, 3}, 1},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(catalog.nativeSize(c.name), c.size) << c.name;
      // Asked a second time on purpose: the line count checked next must not grow with repeated
      // questions.
      EXPECT_EQ(catalog.nativeSize(c.name), c.size) << c.name;
      EXPECT_EQ(infoLinesNaming(w, c.name), c.lines) << c.name;
    }
    EXPECT_TRUE(w.log().contains("picture 'added' is not in the list of picture sizes"));
    EXPECT_TRUE(w.log().contains("picture 'retouched' has changed since the list of picture sizes"));
    // Reading an unlisted or changed picture from its file is ordinary work, so no warning may
    // mention a picture.
    for (const auto& l : w.log().lines())
      EXPECT_FALSE(l.level == rt::LogLevel::Warning && l.text.find("picture") != std::string::npos) << l.text;
  }
}

}  // namespace
