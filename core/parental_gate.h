// A check that a grown-up is at the screen before anything leaves the game
// (a page opens outside it, the game quits): press and hold while a ring
// fills, then tap the answer to a sum written in words ("seven plus two")
// among three numbers. A cross (or the back key) goes back without doing
// anything; a wrong answer does the same. The setting
// "parentalGate.enabled" = "false" switches the check off: the action then
// runs at once.
#pragma once

#include <functional>
#include <string>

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

class ParentalGate : public rt::Component {
  RT_COMPONENT(ParentalGate)
 public:
  float holdSeconds = 2;
  rt::Ref<rt::Object> holdStep;    // shown first: the ring and the hold button
  rt::Ref<rt::Object> holdButton;  // a Button; held down, the ring fills
  rt::Ref<rt::Image> ring;         // filled by the hold (fill amount 0..1)
  rt::Ref<rt::Object> sumStep;     // shown after the hold: the question and the answers
  rt::Ref<rt::Text> question;      // "seven plus two"
  std::vector<rt::Ref<rt::Object>> answers;  // three buttons, each with a Text below it
  rt::Ref<rt::Object> closeButton;

  // Asks the grown-up before `then` runs. The gate shows over the top of
  // the tree `owner` belongs to and goes with it; `then` runs only while
  // `owner` is still there. Switched off, `then` runs at once. While a gate
  // is showing, a second request is ignored.
  static void ask(rt::Object& owner, std::function<void()> then, GateRequest request = {});
  // The gate that is showing now, or null.
  static ParentalGate* showing(rt::World& world);
  static bool enabled(rt::World& world);
  // Number words from zero to twenty ("seven"); digits beyond.
  static std::string numberWord(int n);

  // Answers, as the grown-up's hand or a script would.
  void pass();   // the check is met (the hold done, the right answer)
  void fail();   // a wrong answer: back without the action
  void close();  // the cross or the back key: back without the action

  void OnAnswer(float index);  // wired to the answer buttons (0, 1, 2)
  void OnClose();              // wired to the cross

  int correctAnswer() const { return a_ + b_; }
  int answerAt(int index) const { return index >= 0 && index < 3 ? choices_[index] : -1; }
  bool atSum() const { return step_ == Step::Sum; }

  void prepare() override;
  void everyFrame() override;
  void afterTweens() override;

 private:
  enum class Step { Hold, Sum, Done };
  void setUp(GateRequest request, rt::Object& owner, std::function<void()> then);
  void showSum();
  void finish(bool passed, const char* how);

  Step step_ = Step::Hold;
  float held_ = 0;
  int a_ = 0, b_ = 0;
  int choices_[3] = {0, 0, 0};
  GateRequest request_;
  rt::Ref<rt::Object> owner_;
  std::function<void()> then_;
};

}  // namespace game
