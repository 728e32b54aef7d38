// The data folder's ads_simulation.json (a tester's): read, or one problem
// naming the file, with the behaviours left as they were. Never a crash.
#include <cstdint>

#include "platform/sdk/ads_sdk.h"
#include "tests/fuzz/fuzz_support.h"

// Feeds the same bytes to the ad simulation twice, first as a file and then as text in memory, and
// checks after the file load that each network and format still has values within bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::scratchFolder() + "/ads_simulation.json";
  fuzz::putFile(file, data, size);
  rt::World w;
  auto& sim = w.system<rt::AdSimulation>();
  // Taken as a copy, so it keeps the values from before the load for the comparison below.
  const rt::AdBehaviour before = sim.behaviour(rt::AdNetwork::AdMob, rt::AdFormat::Banner);
  const std::string problem = sim.loadFile(file);
  fuzz::require(problem.empty() || problem.rfind(file + ": ", 0) == 0, "a problem names the file");
  for (rt::AdNetwork n : rt::kAllNetworks)
    for (rt::AdFormat f : rt::kAllFormats) {
      const rt::AdBehaviour& b = sim.behaviour(n, f);
      fuzz::require(b.fill >= 0 && b.fill <= 1 && b.latency >= 0 && b.latency <= 86400 && b.duration >= 0 &&
                        b.duration <= 86400 && b.refresh >= 1 && b.refresh <= 86400,
                    "every behaviour in range");
    }
  if (!problem.empty())
    fuzz::require(sim.behaviour(rt::AdNetwork::AdMob, rt::AdFormat::Banner).latency == before.latency,
                  "a broken file changes nothing");
  // Starts the second pass from a named profile; its result is ignored, since here it only has to
  // return.
  sim.applyProfile("scenario");
  std::string error;
  (void)sim.apply(std::string(reinterpret_cast<const char*>(data), size), &error);
  return 0;
}
