// Finding the game's files: an installed tree beside the program wins over
// the development folders compiled in, and the text font is picked the
// same way every time.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/lib/asset_paths.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Small folder trees are built under a temporary folder, and the asset and font lookups are run on
// them. Which folders exist, and in what order they are passed, decides the expected answer; the
// font files are empty because only names and kinds matter here.
class AssetPathsTest : public test_support::TempFolderTest {
 protected:
  AssetPathsTest() : TempFolderTest("pawclinic-assets") {}
  void folder(const std::string& name) { fs::create_directories(path(name)); }
};

TEST_F(AssetPathsTest, TheTreeBesideTheProgramWinsThenTheSourceTree) {
  struct Case {
    const char* name;
    bool installedTree;
    bool sourceTree;
    bool emptyProgramDir;
    bool expectInstalled;
  };
  const Case cases[] = {
      {"installed, with the source still there", true, true, false, true},
      {"installed, source gone", true, false, false, true},
      {"development build", false, true, false, false},
      {"no program folder", true, true, true, false},
      {"nothing anywhere: the installed path, to be named in the error", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, folders made for an earlier case would still be there and change the answer of
    // the next.
    fs::remove_all(path("t"));
    folder("t/prefix/bin");
    if (c.installedTree) folder("t/prefix/share/pawclinic/templates");
    if (c.sourceTree) folder("t/src/assets/templates");
    const std::string programDir = c.emptyProgramDir ? "" : path("t/prefix/bin/");
    // The relative path is resolved against the program folder: from t/prefix/bin/ it leads to
    // t/prefix/share/pawclinic.
    const app::AssetLayout got =
        app::findAssets(programDir, "../share/pawclinic", path("t/src/assets"), path("t/build/assets"));
    EXPECT_EQ(got.installed, c.expectInstalled);
    if (c.expectInstalled) {
      EXPECT_EQ(got.assetsDir, path("t/prefix/share/pawclinic")) << "normalised, no '..'";
      EXPECT_EQ(got.bundledDir, got.assetsDir);
    } else {
      EXPECT_EQ(got.assetsDir, path("t/src/assets"));
      // No case creates this build folder; the path is handed back as it was given.
      EXPECT_EQ(got.bundledDir, path("t/build/assets"));
    }
  }
}

TEST_F(AssetPathsTest, TheFontIsTheFirstByNameInTheFirstFolderThatHasOne) {
  folder("mod/fonts");
  put(path("mod/fonts/notes.txt"), "");
  folder("mod/fonts/Zz.ttf");  // a folder, not a font
  folder("game/fonts");
  put(path("game/fonts/Andika-Regular.ttf"), "");
  put(path("game/fonts/Zilla.otf"), "");
  put(path("game/fonts/Aardvark.ttf"), "");
  // The first folder holds only a text file and a directory, so the search moves on. Aardvark wins
  // by name although it was written last.
  EXPECT_EQ(app::findFont({path("mod"), path("game")}), path("game/fonts/Aardvark.ttf"));
  put(path("mod/fonts/Own.otf"), "");
  // Folder order outranks names: Own.otf is chosen although Aardvark.ttf sorts before it.
  EXPECT_EQ(app::findFont({path("mod"), path("game")}), path("mod/fonts/Own.otf"));
  // A missing folder gives an empty result, not an exception.
  EXPECT_EQ(app::findFont({path("nowhere")}), "");
}

}  // namespace
