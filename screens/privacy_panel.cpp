/*
 * Puts the privacy choice on screen and carries the answer to the store. show builds the template
 * at the root of the caller's tree, prepare ticks the mark that fits the stored choice, and both
 * answers run through choose, which stores them and removes the panel. The close button removes it
 * without storing, so the earlier choice stands.
 */
#include "screens/privacy_panel.h"

#include <string>

#include "core/hint_guide.h"
#include "core/privacy_choice.h"
#include "core/sound_manager.h"
#include "screens/screen_support.h"

namespace game {

RT_TYPE_BEGIN(PrivacyPanel)
  RT_METHOD(OnAccept)
  RT_METHOD(OnDecline)
  RT_METHOD(OnPolicy)
  RT_METHOD(OnClose)
  RT_FIELD(acceptMark)
  RT_FIELD(declineMark)
RT_TYPE_END

namespace {
void click() {
  if (SoundManager* s = screens::sound()) s->PlayButtonClickSound();
}
}  // namespace

PrivacyPanel* PrivacyPanel::show(rt::Object& owner) {
  rt::World& world = owner.world();
  rt::Object* top = &owner;
  while (top->parent()) top = top->parent();
  rt::Object* made = nullptr;
  try {
    made = &world.instantiate(kPrivacyPanelTemplate, top);
  } catch (const std::exception& e) {
    world.log().error(std::string("PrivacyPanel: cannot show the privacy choice: ") + e.what());
    return nullptr;
  }
  auto* panel = made->find<PrivacyPanel>();
  if (!panel) {
    world.log().error(std::string("PrivacyPanel: template '") + kPrivacyPanelTemplate + "' has no PrivacyPanel");
    // The instance is already in the tree, so it must be destroyed here or it would stay over the
    // view.
    world.destroy(*made);
    return nullptr;
  }
  if (auto* hint = top->find<HintGuide>()) hint->coveredBy.emplace_back(made);
  return panel;
}

void PrivacyPanel::prepare() {
  const bool declined = consentDeclined(world());
  if (acceptMark) acceptMark->setOn(!declined);
  if (declineMark) declineMark->setOn(declined);
}

void PrivacyPanel::choose(bool accepted) {
  click();
  // Store first: destroying takes the object this component sits on, so nothing that uses the
  // component may follow.
  storePrivacyChoice(world(), accepted);
  world().destroy(object());
}

void PrivacyPanel::OnAccept() { choose(true); }
void PrivacyPanel::OnDecline() { choose(false); }

// The page leaves the game: the gate asks again, as the panel may have
// been left open to a child.
void PrivacyPanel::OnPolicy() {
  click();
  screens::openConfiguredPage(object(), screens::kPrivacyPolicyPage);
}

void PrivacyPanel::OnClose() {
  click();
  world().destroy(object());
}

}  // namespace game
