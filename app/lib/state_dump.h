// The state of a run as JSON, for testers and build machines: game time,
// the running view, the navigation stack, the GameManager's fields, every
// preference and remote setting, and what was seen and heard (cues,
// particles, other journal entries, journal states, the log).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace rt {
class World;
}

namespace app {

nlohmann::ordered_json stateDump(rt::World& world);
// Writes the dump atomically; false (with a reason) when it cannot.
bool writeStateDump(rt::World& world, const std::string& path, std::string* error);

}  // namespace app
