// Whole-file reads and crash-safe whole-file writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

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

}  // namespace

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
  // temporary behind; the real file is untouched.
  std::string tmp = path + ".tmp-XXXXXX";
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
