// Captures into the photo album: names, hidden and shown objects, sharing.
#include <gtest/gtest.h>

#include "platform/capture/capture.h"
#include "platform/scene/journal.h"
#include "platform/share/share.h"
#include "platform/system/system.h"
#include "services/screenshot_share.h"
#include "tests/game_world.h"
#include "tests/temp_folder.h"

namespace {

// Follows a photo from its date-based name to the saved file and the share. A capture is requested
// on the album component, frame() steps the world and supplies a tiny picture in place of the
// screen, and further frames let the reporting delay pass. The results are read from the journal,
// the log, the share service and a temporary folder used as the data directory. The wall clock is
// fixed, so file names are known in advance and two captures get the same base name.
TEST(PhotoNameTest, DatePartsWithoutLeadingZeros) {
  struct Case {
    rt::DateTime at;
    const char* name;
  };
  const Case cases[] = {
      {{2024, 1, 5, 9, 3, 7}, "202415_937"},
      {{2024, 11, 25, 14, 30, 5}, "20241125_14305"},
      {{2024, 12, 31, 0, 0, 0}, "20241231_000"},
  };
  for (const Case& c : cases) EXPECT_EQ(game::ScreenShotShare::nameByDate(c.at), c.name);
}

class ScreenShotShareTest : public game_test::GameWorld {
 protected:
  // The test already derives from GameWorld, so the temporary folder is a member instead of a
  // second base. The empty TestBody() makes the type concrete, and the using lines open its
  // members to the tests.
  struct Folder : test_support::TempFolderTest {
    Folder() : TempFolderTest("pawclinic-photos") {}
    void TestBody() override {}
    using TempFolderTest::SetUp, TempFolderTest::TearDown, TempFolderTest::dir, TempFolderTest::path,
        TempFolderTest::read, TempFolderTest::put;
  } folder;
  game::ScreenShotShare* album = nullptr;
  bool hiddenWhenDrawn = false;
  rt::Object* hide = nullptr;

  void SetUp() override {
    GameWorld::SetUp();
    folder.SetUp();
    world->system<rt::SystemServices>().paths.dataDir = folder.dir;
    // This fixed time gives the name part 20241125_14305 expected below.
    world->system<rt::WallClock>().fix({2024, 11, 25, 14, 30, 5});
    album = &world->createObject("PhotoAlbum").attach<game::ScreenShotShare>();
    album->textToShare = "Look!";
    hide = &world->createObject("button");
  }
  void TearDown() override {
    // Torn down in the reverse order of SetUp(): the folder first, then the world.
    folder.TearDown();
    GameWorld::TearDown();
  }
  // A frame: the world's step, then the loop's read-back of a 4x2 picture.
  void frame() {
    step();
    world->system<rt::ScreenCapture>().frameDrawn([&](rt::Picture& p, std::string*) {
      // Noted while the picture is being supplied, because the object is shown again by the time a
      // test can look at it.
      hiddenWhenDrawn = !hide->isOn();
      p.width = 4;
      p.height = 2;
      // Three bytes for each pixel: 4 * 2 * 3 = 24.
      p.rgb.assign(24, 200);
      return true;
    });
  }
  // Frames until a capture started now has been saved and reported.
  void framesUntilSaved() {
    // Three frames for the capture, then the reporting delay in whole frames; the cast rounds
    // down, so one more frame covers the remainder.
    for (int i = 0; i < 3 + static_cast<int>(game::ScreenShotShare::kSaveReportSeconds / game_test::kDt) + 1; ++i) frame();
  }
  std::vector<std::string> entries(const std::string& channel) {
    std::vector<std::string> out;
    for (const auto& e : world->system<rt::Journal>().entries())
      if (e.channel == channel) out.push_back(e.value);
    return out;
  }
};

TEST_F(ScreenShotShareTest, CapturesWithTheObjectHiddenThenRestoresItBeforeSharing) {
  auto& shown = world->createObject("stamp");
  shown.setOn(false);
  album->TakeScreenShot(hide, &shown);
  framesUntilSaved();
  EXPECT_TRUE(hiddenWhenDrawn);
  EXPECT_TRUE(hide->isOn());
  EXPECT_FALSE(shown.isOn());
  ASSERT_EQ(entries("photo"), std::vector<std::string>{"TempImages20241125_14305.png"});
  EXPECT_EQ(album->imageFinalPath, folder.dir + "/PhotoHarbour/TempImages20241125_14305.png");
  const auto& shared = world->system<rt::ShareService>().shared();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].text, "Look!");
  EXPECT_EQ(shared[0].file, album->imageFinalPath);
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(folder.read(album->imageFinalPath).substr(1, 3), "PNG");
}

// The picture is encoded and written on the writer's thread; the save is
// reported (log, journal, share) a fixed time after the capture, never
// earlier, however soon the file is written.
TEST_F(ScreenShotShareTest, TheSaveIsReportedAFixedTimeAfterTheCapture) {
  album->TakeScreenShot(nullptr, nullptr, "From the studio");
  for (int i = 0; i < 2; ++i) frame();  // captured
  EXPECT_TRUE(album->textureToSave.empty()) << "the pixels went to the writer";
  double waited = 0;
  // The limit of one second ends the loop even if no save is ever reported.
  while (entries("photo").empty() && waited < 1) {
    frame();
    waited += game_test::kDt;
  }
  // Time is counted in whole frames, so the result may be off by a frame; 1.5 frames leaves room
  // for that.
  EXPECT_NEAR(waited, game::ScreenShotShare::kSaveReportSeconds, 1.5 * game_test::kDt);
  ASSERT_EQ(world->system<rt::ShareService>().shared().size(), 1u);
  EXPECT_EQ(world->system<rt::ShareService>().shared()[0].text, "From the studio") << "the caller's text wins";
  EXPECT_TRUE(world->log().contains("photo: saved PhotoHarbour/TempImages20241125_14305.png"));
}

TEST_F(ScreenShotShareTest, AnObjectAlreadyHiddenStaysHiddenAndTwoCapturesInOneSecondKeepBoth) {
  // Restoring means going back to the state before the capture, so an object that was off must not
  // be switched on.
  hide->setOn(false);
  album->TakePhoto(hide, nullptr);
  // Requested before any frame has run and under the same fixed clock, so both want one name; the
  // second file gets "-2" instead of replacing the first.
  album->TakePhoto(nullptr, nullptr);
  framesUntilSaved();
  EXPECT_FALSE(hide->isOn());
  EXPECT_EQ(entries("photo"),
            (std::vector<std::string>{"TempImages20241125_14305.png", "TempImages20241125_14305-2.png"}));
  EXPECT_TRUE(world->system<rt::ShareService>().shared().empty());  // the album only
}

TEST_F(ScreenShotShareTest, NoFrameOrAnUnwritableFolderSavesAndSharesNothing) {
  album->TakeScreenShot(nullptr, nullptr);
  // Only step() runs here, not frame(), so no picture is supplied and the capture gives up within
  // three steps.
  step(3);  // no loop reads a frame back
  EXPECT_TRUE(world->log().contains("photo: the screen could not be captured"));
  // A plain file under the folder's name keeps the folder from being created, so this capture gets
  // its pixels but fails at the save.
  folder.put(folder.path("PhotoHarbour"), "a file where the folder should be");
  album->TakeScreenShot(nullptr, nullptr);
  framesUntilSaved();
  EXPECT_TRUE(world->log().contains("photo: cannot save"));
  EXPECT_TRUE(entries("photo").empty());
  EXPECT_TRUE(world->system<rt::ShareService>().shared().empty());
}

}  // namespace
