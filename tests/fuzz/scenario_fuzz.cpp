// Scenario scripts: any bytes as a script. Either it parses or it fails with
// a ScriptError naming the line; never a crash.
#include <cstdint>
#include <string>

#include "app/lib/condition.h"
#include "app/lib/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)app::parseScript(text, "fuzz.txt");
  } catch (const app::ScriptError&) {
  }
  // The same bytes as one condition, as `expect` and `until` read it.
  try {
    (void)app::parseCondition(text);
  } catch (const app::ConditionError&) {
  }
  return 0;
}
