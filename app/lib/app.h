#pragma once

#include <string>
#include <vector>

namespace app {

// Parses the command line, then runs the game in a window or headless.
// Returns the process exit code: 0 success, 1 a scenario expectation
// failed, 2 a bad command line, script, template or asset.
int run(int argc, char** argv);
int run(const std::vector<std::string>& args);

}  // namespace app
