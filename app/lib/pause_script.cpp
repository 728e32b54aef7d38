/*
 * Answers the showing parental gate for a scenario and reads the gate, privacy, ad, clock and
 * sound state for its conditions. The parse functions check the words and throw; the run and
 * evaluate functions rely on that check, so a new word has to be added on both sides. Nothing is
 * kept here between calls: each evaluation reads the world afresh.
 */
#include "app/lib/pause_script.h"

#include <stdexcept>

#include "core/parental_gate.h"
#include "core/privacy_choice.h"
#include "platform/audio/audio.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/scene/world.h"

namespace app {

void parseGateCommand(const std::string& answer, std::size_t words) {
  if (words != 1 || (answer != "pass" && answer != "fail" && answer != "close"))
    throw std::invalid_argument("expected: gate pass|fail|close");
}

// Relies on parseGateCommand having checked the answer, since a word other than pass or fail
// closes the gate.
std::string runGateCommand(rt::World& world, const std::string& answer) {
  game::ParentalGate* gate = game::ParentalGate::showing(world);
  if (!gate) return "gate " + answer + ": no parental gate is showing";
  if (answer == "pass") gate->pass();
  else if (answer == "fail") gate->fail();
  else gate->close();
  return {};
}

// A keyword listed here also needs its values in parsePauseCondition, which throws for a pair it
// does not know.
bool isPauseCondition(const std::string& keyword) {
  return keyword == "gate" || keyword == "clock" || keyword == "audio" || keyword == "music" ||
         keyword == "sound" || keyword == "privacy" || keyword == "ads";
}

void parsePauseCondition(Condition& c, const std::string& keyword, const std::string& rest) {
  c.kind = Condition::Kind::Pause;
  c.subject = keyword;
  c.expected = rest;
  const bool ok = (keyword == "gate" && (rest == "showing" || rest == "waiting")) ||
                  (keyword == "privacy" && (rest == "accepted" || rest == "declined" || rest == "unasked")) ||
                  (keyword == "ads" && (rest == "personalised" || rest == "non-personalised")) ||
                  ((keyword == "clock" || keyword == "audio") && rest == "paused") ||
                  ((keyword == "music" || keyword == "sound") && (rest == "on" || rest == "off"));
  if (!ok)
    throw ConditionError(
        "expected: gate showing|waiting, privacy accepted|declined|unasked, ads personalised|non-personalised, "
        "clock paused, audio paused, music on|off or sound on|off");
}

// Fills actual whether or not the condition holds, for the runner's "expected ..., got ..."
// message.
Evaluation evaluatePauseCondition(const Condition& c, rt::World& world) {
  Evaluation e;
  auto yesNo = [&](bool v, const char* yes, const char* no) {
    e.ok = v;
    e.actual = v ? yes : no;
  };
  if (c.subject == "gate") {
    game::ParentalGate* gate = game::ParentalGate::showing(world);
    if (c.expected == "waiting") yesNo(gate && gate->waiting(), "the gate shows its wait",
                                       gate ? "the gate does not wait" : "no gate is showing");
    else yesNo(gate != nullptr, "a gate is showing", "no gate is showing");
  } else if (c.subject == "privacy") {
    // A choice that was never stored reads as 0, which is unasked; a value other than 0 and
    // kPolicyDeclined counts as accepted.
    const int stored = world.system<rt::Preferences>().getInt("PolicyLink", 0);
    e.actual = stored == game::kPolicyDeclined ? "declined" : stored != 0 ? "accepted" : "unasked";
    e.ok = e.actual == c.expected;
  } else if (c.subject == "ads") {
    // The flag of the last ad request.
    const std::string v = world.system<rt::Journal>().state("ads.nonPersonalised");
    // Before the first request this text matches neither expected word, so an until goes on
    // waiting.
    e.actual = v.empty() ? "no ad requested yet" : v == "true" ? "non-personalised" : "personalised";
    e.ok = e.actual == c.expected;
  } else if (c.subject == "clock") {
    yesNo(world.clock().paused(), "paused", "running");
  } else {
    rt::Audio& audio = world.system<rt::Audio>();
    if (c.subject == "audio") {
      yesNo(audio.suspended(), "paused", "playing");
    } else {
      const bool on = !(c.subject == "music" ? audio.musicMuted() : audio.effectsMuted());
      // With muted music, on is false, so "music off" compares false with false and holds.
      e.ok = on == (c.expected == "on");
      e.actual = on ? "on" : "off";
    }
  }
  return e;
}

}  // namespace app
