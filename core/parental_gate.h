// A check that a grown-up is at the screen before anything leaves the game
// (a page opens outside it, the game quits, the privacy choice is made):
// press and hold while a ring fills, then type the answer to a sum written
// in words ("forty-six plus twelve") on a keypad of ten digits. The answer
// always has two digits and is checked as the second is typed.
//
// A child tapping at random gets through about once in thousands of tries:
// a wrong answer, or a tap beside the panel while the sum shows, closes the
// gate, and for the next `retrySeconds` (10) the gate only shows how long
// to wait. A cross (or the back key, or a tap beside the panel while the
// ring shows) goes back without doing anything. A gate with nothing to go
// back to (the first start's consent) stays up: after a wrong answer it
// shows the wait, then the ring again.
//
// The setting "parentalGate.enabled" = "false" switches the check off: the
// action then runs at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace game {

inline constexpr const char* kGateEnabledSetting = "parentalGate.enabled";
inline constexpr const char* kGateTemplate = "ParentalGate";

struct GateRequest {
  bool sum = true;       // false: the hold step alone is asked
  bool closable = true;  // false: no cross and no way back (nothing to go back to)
  std::string reason;    // what it guards, for the log
};

class ParentalGate : public rt::Component, public rt::LanguageListener {
  RT_COMPONENT(ParentalGate)
 public:
  float holdSeconds = 2;
  float retrySeconds = 10;         // after a wrong answer, the next try waits this long
  rt::Ref<rt::Object> holdStep;    // shown first: the ring and the hold button
  rt::Ref<rt::Object> holdButton;  // a Button; held down, the ring fills
  rt::Ref<rt::Image> ring;         // filled by the hold (fill amount 0..1)
  rt::Ref<rt::Object> sumStep;     // shown after the hold: the question, the typed digits, the keys
  rt::Ref<rt::Text> question;      // "forty-six plus twelve"
  rt::Ref<rt::Text> entry;         // the digits typed so far ("5 _")
  std::vector<rt::Ref<rt::Object>> keys;  // ten buttons, the digits 0 to 9 in order
  rt::Ref<rt::Object> waitStep;    // shown while the next try waits
  rt::Ref<rt::Text> waitText;      // "Try again in 8 s"
  rt::Ref<rt::Image> waitRing;     // empties as the wait runs out
  rt::Ref<rt::Object> closeButton;

  // Asks the grown-up before `then` runs. The gate shows over the top of
  // the tree `owner` belongs to and goes with it; `then` runs only while
  // `owner` is still there. Switched off, `then` runs at once. While a gate
  // is showing, a second request is ignored.
  static void ask(rt::Object& owner, std::function<void()> then, GateRequest request = {});
  // The gate that is showing now, or null.
  static ParentalGate* showing(rt::World& world);
  static bool enabled(rt::World& world);
  // Number words from zero to ninety-nine in the current language
  // ("forty-six"); digits beyond.
  static std::string numberWord(rt::World& world, int n);
  // The sum as the gate asks it ("forty-six plus twelve").
  static std::string sumText(rt::World& world, int a, int b);
  // Game seconds until a new try may begin (0: now).
  static double waitLeft(rt::World& world);

  // Answers, as the grown-up's hand or a script would.
  void pass();   // the check is met (the hold done, the right answer)
  void fail();   // a wrong answer: back without the action, and the next try waits
  void close();  // the cross or the back key: back without the action

  void OnKey(float digit);  // wired to the keys (0 ... 9)
  void OnClose();           // wired to the cross
  void OnBeside();          // a press on the dim around the panel

  int correctAnswer() const { return a_ + b_; }
  const std::string& typed() const { return typed_; }
  bool atSum() const { return step_ == Step::Sum; }
  bool waiting() const { return step_ == Step::Wait; }

  void prepare() override;
  void everyFrame() override;
  void afterTweens() override;
  void languageChanged() override;

 private:
  enum class Step { Hold, Sum, Wait, Done };
  void setUp(GateRequest request, rt::Object& owner, std::function<void()> then);
  void showHold();
  void showSum();
  void showWait();
  void showWaitLeft();
  void showEntry();
  void finish(bool passed, const char* how);

  Step step_ = Step::Hold;
  float held_ = 0;
  bool pointerWasHeld_ = true;  // a press already down when the gate came is not a tap on it
  int a_ = 0, b_ = 0;
  std::string typed_;
  GateRequest request_;
  rt::Ref<rt::Object> owner_;
  std::function<void()> then_;
};

}  // namespace game
