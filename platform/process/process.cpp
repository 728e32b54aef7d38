/*
 * Starts child processes with posix_spawn and polls for their end, so the caller never blocks on a
 * running child. An id from spawnProgram goes to reapProgram repeatedly until the answer is no
 * longer kStillRunning; that last call also frees the child's process entry. programAvailable
 * searches separately and starts nothing.
 */
#include "platform/process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace rt {

pid_t spawnProgram(const std::vector<std::string>& args, std::string* error) {
  if (args.empty()) {
    if (error) *error = "no program";
    return -1;
  }
#ifdef __EMSCRIPTEN__
  if (error) *error = "cannot start " + args[0] + " (the browser runs no programs)";
  return -1;
#endif
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Standard output and error stay shared with the child; everything from 3 up is closed.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  // Blocked and ignored signals survive exec, so both are reset for the child.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> copy = args;
  // argv points into copy, which must stay unchanged until the spawn returns.
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The error is the return value, not errno.
  const int err = posix_spawnp(&pid, copy[0].c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    if (error) *error = std::string("cannot start ") + args[0] + " (" + std::strerror(err) + ")";
    return -1;
  }
  return pid;
}

int reapProgram(pid_t pid) {
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == 0) return kStillRunning;
  // A negative r, such as for an id already reaped, also ends here.
  if (r != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool programAvailable(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/usr/bin:/bin" the first colon is at 8, so the next entry starts at 9. Empty entries are
  // skipped.
  while (start <= all.size()) {
    const std::size_t end = all.find(':', start);
    std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace rt
