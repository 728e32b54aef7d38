// The command line: the input split at zero bytes into arguments. Either
// the options parse or there is one line naming what is wrong.
#include <cstdint>
#include <string>
#include <vector>

#include "app/lib/options.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  const app::ParsedOptions parsed = app::parseOptions(args);
  fuzz::require(parsed.ok() || parsed.error.find('\n') == std::string::npos, "an error is one line");
  fuzz::require(parsed.ok() || !parsed.error.empty(), "a refused command line says why");
  return 0;
}
