// Pictures' files: reading an SVG's text, going through a folder's
// pictures, and their natural sizes, each read from its file or all of
// them recorded at once.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/render/caches.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace rt {

void lookUpPictureSizes(const std::string& picturesDir, SpriteCatalog& catalog) {
  if (picturesDir.empty()) return;
  catalog.setSizeSource([picturesDir](const std::string& sprite) {
    return render_detail::pictureFileSize(picturesDir, sprite);
  });
}


namespace render_detail {

std::optional<Vec2> pictureFileSize(const std::string& picturesDir, const std::string& sprite) {
  namespace fs = std::filesystem;
  // A file of the folder itself, as loadPictureSizes would have found it.
  if (sprite.empty() || sprite.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return std::nullopt;
  const fs::path p = fs::path(picturesDir) / (sprite + ".svg");
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  const auto svg = readText(p.string());
  return svg ? svgNativeSize(*svg) : std::nullopt;
}

std::optional<std::string> readText(const std::string& file) {
  // One read of the size the file has, into a buffer a byte larger so that
  // the read that finds the end needs no more room (a stream copy grows its
  // buffer step by step and copies the text twice); a file that grows
  // meanwhile is read on to its end.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) text.resize(std::max<std::size_t>(text.size() * 2, 4096));
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return text;
}

void forEachSvg(const std::string& folder, const std::function<void(const std::string&, const std::string&)>& each) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".svg" || !it->is_regular_file(ec)) continue;
    if (const auto svg = readText(p.string())) each(p.stem().string(), *svg);
  }
}


}  // namespace render_detail

int loadPictureSizes(const std::string& picturesDir, SpriteCatalog& catalog) {
  int recorded = 0;
  render_detail::forEachSvg(picturesDir, [&](const std::string& name, const std::string& svg) {
    if (auto size = svgNativeSize(svg)) {
      catalog.sizeToPicture(name, *size);
      ++recorded;
    }
  });
  return recorded;
}

}  // namespace rt
