/*
 * Finds folders by testing for a templates/ directory on disk, the installed tree first and the
 * source folder second. gameAssets feeds findAssets the program's folder and the compiled-in
 * paths, then keeps the answer for the rest of the run. findFont is a separate search over folders
 * its caller names.
 */
#include "app/lib/asset_paths.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef PAWCLINIC_SOURCE_ASSETS
#define PAWCLINIC_SOURCE_ASSETS "assets"
#endif
#ifndef PAWCLINIC_BUILD_ASSETS
#define PAWCLINIC_BUILD_ASSETS "build/assets"
#endif
#ifndef PAWCLINIC_INSTALLED_ASSETS
// Joined to the program's folder, while the two defaults above are relative to the working
// directory.
#define PAWCLINIC_INSTALLED_ASSETS "../share/pawclinic"
#endif

namespace fs = std::filesystem;

namespace app {

namespace {

bool hasTemplates(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "templates", ec);
}

}  // namespace

AssetLayout findAssets(const std::string& programDir, const std::string& relative,
                       const std::string& sourceAssets, const std::string& buildAssets) {
  std::error_code ec;
  fs::path installed = fs::path(programDir) / relative;
  if (fs::path normal = fs::weakly_canonical(installed, ec); !ec) installed = normal;
  else installed = installed.lexically_normal();
  // With no program folder the path would be taken from the working directory, so it is not tried.
  if (!programDir.empty() && hasTemplates(installed))
    return {installed.string(), installed.string(), true};
  if (hasTemplates(sourceAssets)) return {sourceAssets, buildAssets, false};
  return {installed.string(), installed.string(), true};
}

const AssetLayout& gameAssets() {
  static const AssetLayout layout = [] {
    std::string programDir;
    // SDL may return null, which leaves programDir empty; otherwise the string is copied before it
    // is freed.
    if (char* base = SDL_GetBasePath()) {
      programDir = base;
      SDL_free(base);
    }
    return findAssets(programDir, PAWCLINIC_INSTALLED_ASSETS, PAWCLINIC_SOURCE_ASSETS,
                      PAWCLINIC_BUILD_ASSETS);
  }();
  return layout;
}

std::string findFont(const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(dir) / "fonts", ec), end; !ec && it != end;
         it.increment(ec)) {
      const fs::path& p = it->path();
      if ((p.extension() == ".ttf" || p.extension() == ".otf") && fs::is_regular_file(p, ec))
        found.push_back(p.string());
    }
    // Directory order is unspecified, so the smallest path is picked to give the same font each
    // run.
    if (!found.empty()) return *std::min_element(found.begin(), found.end());
  }
  return {};
}

}  // namespace app
