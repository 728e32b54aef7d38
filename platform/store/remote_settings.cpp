/*
 * Fills one map of booleans from a JSON object file and answers lookups from it. open empties the
 * map before reading, so each early return leaves every lookup false. set writes to the same map:
 * an override made after open wins over the file, one made before it is lost.
 */
#include <nlohmann/json.hpp>

#include "platform/json/json_read.h"
#include "platform/store/store.h"

namespace rt {

RemoteSettings::RemoteSettings(World& world) : world_(world) {}

void RemoteSettings::open(const std::string& file) {
  using json = nlohmann::json;
  values_.clear();
  std::string text, error;
  switch (readFile(file, text, &error)) {
    case ReadResult::Missing:
      return;
    case ReadResult::Failed:
      world_.log().warning("remote settings: cannot read " + file + " (" + error + "); every setting is false");
      return;
    case ReadResult::Ok:
      break;
  }
  JsonRead read = readJson(text);
  const json& doc = read.value;
  if (!read.ok() || !doc.is_object()) {
    world_.log().warning("remote settings: " + file + " is not a JSON object" +
                         (read.ok() ? std::string() : " (" + read.problem + ")") + "; every setting is false");
    return;
  }
  for (const auto& [key, value] : doc.items()) {
    // No conversion: 1 or "true" is skipped, and getBool then gives false.
    if (value.is_boolean()) {
      values_[key] = value.get<bool>();
    } else {
      world_.log().warning("remote settings: " + file + ": \"" + key + "\" is not true or false; ignored");
    }
  }
}

bool RemoteSettings::getBool(const std::string& key) const {
  auto it = values_.find(key);
  // find, unlike operator[], adds no entry for an unknown key.
  return it != values_.end() && it->second;
}

void RemoteSettings::set(const std::string& key, bool value) { values_[key] = value; }

}  // namespace rt
