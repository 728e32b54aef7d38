// What the player would have seen and heard, kept for scenario expectations
// and state dumps: a list of entries by channel ("cue", "particle", ...)
// and a small map of current states ("loop.rubbingLoop" -> "on").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

struct JournalEntry {
  double time;
  std::string channel;
  std::string value;
};

class Journal : public WorldSystem {
 public:
  explicit Journal(World& world) : world_(world) {}
  void add(const std::string& channel, const std::string& value) {
    entries_.push_back({world_.clock().time(), channel, value});
  }
  void setState(const std::string& key, const std::string& value) { state_[key] = value; }
  std::string state(const std::string& key, const std::string& def = "") const {
    auto it = state_.find(key);
    return it == state_.end() ? def : it->second;
  }
  const std::vector<JournalEntry>& entries() const { return entries_; }
  const std::map<std::string, std::string>& states() const { return state_; }
  // True when `channel` got `value` at entry index `from` or later.
  bool has(const std::string& channel, const std::string& value, std::size_t from = 0) const {
    for (std::size_t i = from; i < entries_.size(); ++i)
      if (entries_[i].channel == channel && entries_[i].value == value) return true;
    return false;
  }

 private:
  World& world_;
  std::vector<JournalEntry> entries_;
  std::map<std::string, std::string> state_;
};

}  // namespace rt
