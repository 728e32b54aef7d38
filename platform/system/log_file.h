// A log file for each run, beside the stderr echo.
#pragma once

#include <string>

#include "platform/log/log.h"

namespace rt {

// From now on every line of `log` is appended to the file at `path` as
// "[time] level: text" (time in game seconds) and flushed at once, so the
// file is complete even when the game is killed; warnings and errors are
// also echoed to stderr, info lines only go to the file. The previous run's
// file is kept as "<path>.1" (replacing an older one) and a fresh file is
// started; the folder is created when missing. Replaces the log's sink.
//
// When the file cannot be opened, warnings and errors still reach stderr,
// the reason is written to the log as a warning, and the result is false.
bool attachLogFile(Log& log, const std::string& path, std::string* error = nullptr);

}  // namespace rt
