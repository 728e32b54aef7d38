// The language choice for a grown-up who has passed the gate (from the main
// menu's flag button): a big flag button for every language that has a
// table, a tick on the one spoken now, and a cross. A tap speaks the
// language at once, stores the choice and closes the panel; no reading is
// needed. LanguageFlag shows the flag of the language spoken now (the
// menu's button).
#pragma once

#include <string>

#include "platform/lang/languages.h"
#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace game {

inline constexpr const char* kLanguagePanelTemplate = "LanguagePanel";
inline constexpr const char* kLanguageFlagTemplate = "LanguageFlagButton";

class LanguagePanel : public rt::Component {
  RT_COMPONENT(LanguagePanel)
 public:
  rt::Ref<rt::Object> flags;  // the buttons go here, four a row, centred
  float spacing = 320;        // between the buttons' centres, across and down

  // Shows the panel over the top of `owner`'s tree (and no hint hand behind
  // it); null when it cannot be made (logged).
  static LanguagePanel* show(rt::Object& owner);

  void OnChoose(std::string code);  // wired to each flag button, with its code
  void OnClose();

  void prepare() override;

 private:
  void addButton(const rt::LanguageTable& table, rt::Vec3 at, bool current);
};

class LanguageFlag : public rt::Component, public rt::LanguageListener {
  RT_COMPONENT(LanguageFlag)
 public:
  rt::Ref<rt::Image> flag;

  void prepare() override { languageChanged(); }
  void languageChanged() override;
};

}  // namespace game
