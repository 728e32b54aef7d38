// What the player would have seen and heard, kept for scenario expectations
// and state dumps: the newest kEntriesKept entries by channel ("cue",
// "particle", ...), a small map of current states ("loop.rubbingLoop" ->
// "on"), and for each channel and value the number of its latest entry, so
// "was this heard since the mark" is answered exactly however many older
// entries were dropped.
#pragma once

#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/log/history.h"
#include "platform/scene/world.h"

namespace rt {

struct JournalEntry {
  double time;
  std::string channel;
  std::string value;
};

class Journal : public WorldSystem {
 public:
  static constexpr std::size_t kEntriesKept = 4000;

  explicit Journal(World& world) : world_(world) {}
  void add(const std::string& channel, const std::string& value) {
    latest_[key(channel, value)] = entries_.total();
    entries_.push({world_.clock().time(), channel, value});
  }
  void setState(const std::string& key, const std::string& value) { state_[key] = value; }
  std::string state(const std::string& key, const std::string& def = "") const {
    auto it = state_.find(key);
    return it == state_.end() ? def : it->second;
  }
  // The kept entries; entries().total() counts every entry added.
  const History<JournalEntry>& entries() const { return entries_; }
  const std::map<std::string, std::string>& states() const { return state_; }
  // True when `channel` got `value` at entry number `from` or later
  // (counted over every entry added, dropped or kept).
  bool has(const std::string& channel, const std::string& value, std::size_t from = 0) const {
    auto it = latest_.find(key(channel, value));
    return it != latest_.end() && it->second >= from;
  }

 private:
  static std::string key(const std::string& channel, const std::string& value) {
    return channel + '\n' + value;
  }
  World& world_;
  History<JournalEntry> entries_{kEntriesKept};
  // Channel and value (one key per distinct pair: the game's cue and
  // effect names) -> the number of the latest such entry.
  std::unordered_map<std::string, std::size_t> latest_;
  std::map<std::string, std::string> state_;
};

}  // namespace rt
