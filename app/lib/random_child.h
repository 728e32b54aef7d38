// A child at the screen who cannot read: a seeded stream of taps, presses
// held for a while, and scribbles, anywhere on the screen, written as
// scenario commands (tap-at, press-at, move-by, release, wait). Used to
// measure how often such a child gets through the grown-ups' gate
// (bench/gate_bench) and to check that it does not (tests).
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct RandomChild {
  std::uint64_t seed = 1;
  double seconds = 60;           // how long the child plays
  float halfWidth = 960;         // the screen, in reference pixels from its middle
  float halfHeight = 540;
};

// The child's commands, one a line, lasting about `seconds` of game time.
std::string randomChildScript(const RandomChild& child);

// The script of one try: the game from its start, `opening` (commands that
// bring the gate up), then the child. A try is passed when the run's log
// holds "ParentalGate: passed" or "ParentalGate: held".
std::string gateTryScript(const RandomChild& child, const std::string& opening);

// How the gate is brought up for a try.
// The first start: the consent waits behind a gate with no way back.
extern const char* const kGateAtConsent;
// The main menu, where the child's hand lands just after the privacy button
// asked the gate; the menu's other buttons can ask it again.
extern const char* const kGateAtMenu;

}  // namespace app
