// The scenario language's words for the grown-ups' gate and for pausing:
// the `gate pass|fail|close` command answers the parental gate that is
// showing, and the conditions `gate showing|waiting`, `privacy
// accepted|declined|unasked`, `ads personalised|non-personalised`, `clock
// paused`, `audio paused`, `music on|off` and `sound on|off` read the gate,
// the stored privacy choice, the last ad request, the world's clock and the
// audio's switches. Documented in docs/scenarios.md.
#pragma once

#include <string>

#include "app/lib/condition.h"

namespace rt {
class World;
}

namespace app {

// Checks the word after `gate`; throws std::invalid_argument with a usage line.
void parseGateCommand(const std::string& answer, std::size_t words);
// Answers the gate; returns an error text (empty when fine).
std::string runGateCommand(rt::World& world, const std::string& answer);

bool isPauseCondition(const std::string& keyword);
// Fills c (kind Pause) from the keyword and the rest; throws ConditionError.
void parsePauseCondition(Condition& c, const std::string& keyword, const std::string& rest);
Evaluation evaluatePauseCondition(const Condition& c, rt::World& world);

}  // namespace app
