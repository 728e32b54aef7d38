// Starting helper programs with an argument list (never through a shell),
// their input from /dev/null and no file of ours open, and reaping them
// without blocking.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace rt {

// Starts argv[0] (looked up in PATH unless it holds a '/'). Returns the
// child's id, or -1 with the reason in `error`.
pid_t spawnProgram(const std::vector<std::string>& argv, std::string* error = nullptr);

// The exit status of a child that has ended: nullopt-like -2 while it is
// still running, -1 when it was not ours or died by a signal, else its exit code.
int reapProgram(pid_t pid);
constexpr int kStillRunning = -2;

// True when `program` can be found in PATH (or is an executable path).
bool programAvailable(const std::string& program);

}  // namespace rt
