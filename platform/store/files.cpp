// Whole-file reads and crash-safe whole-file writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/persist.h"
#include "platform/store/store.h"

namespace rt {
namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string errnoText(int err) { return std::strerror(err); }

bool writeAll(int fd, const std::string& content, int& err) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable: without this a power cut can bring back
// the old directory entry even though the new file's data was synced.
bool syncFolder(const std::string& dir, int& err) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  if (!ok) err = errno;
  ::close(fd);
  return ok;
}

// "<folder>/.<name>.tmp-": where the temporary copies of `path` start.
std::string temporaryPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + ".tmp-";
}

// The file a temporary copy was for, when `name` is one: ".<target>.tmp-XXXXXX",
// or "<target>.tmp-XXXXXX" as earlier versions wrote them (six letters or
// digits, as mkostemp makes them).
std::optional<std::string> temporaryTarget(const std::string& name) {
  static constexpr std::string_view kMark = ".tmp-";
  if (name.size() < kMark.size() + 6 + 1) return std::nullopt;
  const std::size_t at = name.size() - 6 - kMark.size();
  if (name.compare(at, kMark.size(), kMark) != 0) return std::nullopt;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return std::nullopt;
  std::string target = name.substr(0, at);
  if (!target.empty() && target.front() == '.') target.erase(0, 1);
  if (target.empty()) return std::nullopt;
  return target;
}

// Renames `from` to `to` only if `to` does not exist, atomically where the
// file system allows it.
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
  // The browser's file system has neither renameat2 nor hard links, and one
  // thread of one page owns the data folder: looking first is enough.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#else
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // No RENAME_NOREPLACE here: a hard link fails just the same on an
  // existing name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  return errno;
#endif
}

}  // namespace

bool moveAside(const std::string& file, std::string& moved, std::string& error) {
  for (int n = 1; n <= 100000; ++n) {
    moved = file + ".corrupt-" + std::to_string(n);
    int err = renameNoReplace(file, moved);
    if (err == 0) {
      filesChanged();
      return true;
    }
    if (err != EEXIST) {
      error = std::strerror(err);
      return false;
    }
  }
  error = "no free name";
  return false;
}

std::vector<std::string> removeStrayTemporaries(const std::string& folder,
                                                const std::function<bool(const std::string&)>& ours) {
  namespace fs = std::filesystem;
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto target = temporaryTarget(name);
    if (!target || !ours(*target)) continue;
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(name);
  }
  std::sort(removed.begin(), removed.end());
  if (!removed.empty()) filesChanged();
  return removed;
}

std::vector<std::string> removeStrayTemporaries(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path target(file);
  const std::string name = target.filename().string();
  return removeStrayTemporaries(target.has_parent_path() ? target.parent_path().string() : std::string("."),
                                [&](const std::string& t) { return t == name; });
}

bool writeFileAtomic(const std::string& path, const std::string& content, std::string* error) {
  if (path.empty()) {
    setError(error, "no file name");
    return false;
  }
  namespace fs = std::filesystem;
  fs::path target(path);
  std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    setError(error, "cannot create folder " + dir + ": " + ec.message());
    return false;
  }

  // A unique temporary name, so two writers never share (and tear) one
  // temporary file. A writer killed before its rename leaves only this
  // temporary behind; the real file is untouched, and the next start
  // removes it (removeStrayTemporaries). A dot-file, so that a folder
  // someone looks into (the photo album) never shows a half-written copy.
  std::string tmp = temporaryPrefix(path) + "XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    setError(error, "cannot create a temporary file in " + dir + ": " + errnoText(errno));
    return false;
  }
  int err = 0;
  const char* step = nullptr;
  if (!writeAll(fd, content, err)) step = "write";
  else if (::fsync(fd) != 0) err = errno, step = "sync";
  if (::close(fd) != 0 && !step) err = errno, step = "close";
  if (!step && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno, step = "rename";
  if (step) {
    ::unlink(tmp.c_str());
    setError(error, std::string("cannot ") + step + " " + path + ": " + errnoText(err));
    return false;
  }
  // The new content is in place once renamed; a folder that cannot be
  // synced only leaves its durability across a power cut in doubt.
  syncFolder(dir, err);
  filesChanged();
  return true;
}

ReadResult readFile(const std::string& path, std::string& content, std::string* error) {
  content.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return ReadResult::Missing;
    setError(error, errnoText(err));
    return ReadResult::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    setError(error, "it is a folder");
    return ReadResult::Failed;
  }
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      content.clear();
      setError(error, errnoText(err));
      return ReadResult::Failed;
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

}  // namespace rt
