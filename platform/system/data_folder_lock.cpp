#include "platform/system/data_folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace rt {

namespace {

// Set by the signal handler, taken by the frame loop.
volatile sig_atomic_t frontRequests = 0;
std::atomic<int> frontTaken{0};

extern "C" void onFrontRequest(int) { frontRequests = frontRequests + 1; }

constexpr int kFrontSignal = SIGUSR1;

void answerFrontRequests() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction sa {};
  sa.sa_handler = onFrontRequest;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(kFrontSignal, &sa, nullptr);
}

// The process id written in the lock file: digits only, else 0.
pid_t readHolder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  long long v = 0;
  for (ssize_t i = 0; i < n; ++i) {
    if (buf[i] == '\n' && i > 0) break;
    if (buf[i] < '0' || buf[i] > '9') return 0;
    v = v * 10 + (buf[i] - '0');
    if (v > 4194304) return 0;  // beyond any process id the kernel hands out
  }
  return static_cast<pid_t>(v);
}

}  // namespace

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

DataFolderLock::Outcome DataFolderLock::acquire(const std::string& folder) {
#ifdef __EMSCRIPTEN__
  // One page owns the browser's data folder.
  (void)folder;
  return Outcome::Held;
#else
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  file_ = folder + "/pawclinic.lock";
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error_ = "cannot open " + file_ + ": " + std::strerror(errno);
    return Outcome::Failed;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      other_ = readHolder(fd);
      ::close(fd);
      return Outcome::HeldByOther;
    }
    ::close(fd);
    error_ = "cannot lock " + file_ + ": " + std::strerror(err);
    return Outcome::Failed;
  }
  fd_ = fd;
  answerFrontRequests();
  // The id replaces whatever an earlier holder wrote.
  const std::string id = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
    // The lock holds all the same; a later start then cannot ask for the
    // window, only find that the game runs.
  }
  return Outcome::Held;
#endif
}

bool DataFolderLock::askOtherToComeToFront() const {
  if (other_ <= 1 || other_ == ::getpid()) return false;
  return ::kill(other_, kFrontSignal) == 0;
}

bool DataFolderLock::takeFrontRequest() {
  const int seen = frontRequests;
  if (seen == frontTaken.load()) return false;
  frontTaken.store(seen);
  return true;
}

}  // namespace rt
