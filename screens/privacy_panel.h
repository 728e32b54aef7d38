// The privacy choice for a grown-up who has passed the gate (from the main
// menu's privacy button): the same sentence as the first start's consent,
// Accept and Decline with a tick on the stored choice, the privacy-policy
// page (behind the gate again: the panel may be left open to a child), and a
// cross. A choice is stored at once and the panel goes.
#pragma once

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"

namespace game {

inline constexpr const char* kPrivacyPanelTemplate = "PrivacyPanel";

class PrivacyPanel : public rt::Component {
  RT_COMPONENT(PrivacyPanel)
 public:
  rt::Ref<rt::Object> acceptMark;   // shown on Accept while accepted
  rt::Ref<rt::Object> declineMark;  // shown on Decline while declined

  // Shows the panel over the top of `owner`'s tree (and no hint hand behind
  // it); null when it cannot be made (logged).
  static PrivacyPanel* show(rt::Object& owner);

  void OnAccept();
  void OnDecline();
  void OnPolicy();  // the privacy-policy page, once the gate is answered again
  void OnClose();

  void prepare() override;

 private:
  void choose(bool accepted);
};

}  // namespace game
