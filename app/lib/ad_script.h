// The ad layer's part of the scenario language: commands that set how the
// simulated networks answer, the reachability flag and the ping time, and
// close a showing ad; conditions on what ads, banners, toasts and reward
// messages the player got. Documented in docs/scenarios.md.
#pragma once

#include <string>
#include <vector>

#include "app/lib/condition.h"

namespace rt {
class World;
}

namespace app {

// A parsed ad command: the words after the command name.
struct AdCommand {
  std::string verb;                // "ad", "network", "ping"
  std::vector<std::string> words;  // the rest, unquoted
};

bool isAdCommand(const std::string& word);
// Checks the words; throws std::invalid_argument with a usage line.
AdCommand parseAdCommand(const std::string& verb, const std::vector<std::string>& words);
// Runs it; returns an error text (empty when fine).
std::string runAdCommand(rt::World& world, const AdCommand& c);

bool isAdCondition(const std::string& keyword);
// Fills c (kind Ads) from the whole condition text; throws ConditionError.
void parseAdCondition(Condition& c, const std::string& text);
Evaluation evaluateAdCondition(const Condition& c, rt::World& world, const Marks& marks);

}  // namespace app
