// The save: any bytes in preferences.json. It is either read, or moved aside
// with one warning; never a crash. What was read comes back the same after
// the game writes it and reads it again.
#include <cstdint>
#include <filesystem>

#include "platform/store/store.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz::clearScratch();
  const std::string file = fuzz::scratchFolder() + "/preferences.json";
  fuzz::putFile(file, data, size);

  std::map<std::string, rt::Preferences::Value> first;
  {
    rt::World w;
    auto& p = w.system<rt::Preferences>();
    p.open(file);
    const bool movedAside = fs::exists(file + ".corrupt-1");
    fuzz::require(movedAside != fs::exists(file), "the file is either kept or moved aside");
    if (movedAside) {
      fuzz::require(p.all().empty(), "a moved-aside save starts from defaults");
      return 0;
    }
    first = p.all();
    fuzz::require(p.save(), "a save that was read can be written");
  }
  rt::World w;
  auto& p = w.system<rt::Preferences>();
  p.open(file);
  fuzz::require(!fs::exists(file + ".corrupt-1"), "what the game wrote reads back");
  fuzz::require(p.all() == first, "the values survive a write and a read");
  return 0;
}
