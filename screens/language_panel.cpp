/*
 * Builds a panel of language buttons from a template, one button per available table, and handles
 * the tap on one of them. show() makes the panel under the root of the owner's tree, prepare()
 * lays out the buttons and wires each to OnChoose, and both ways out destroy the panel.
 * LanguageFlag stands apart and follows the current language by itself.
 */
#include "screens/language_panel.h"

#include <algorithm>

#include "core/hint_guide.h"
#include "core/language_choice.h"
#include "core/sound_manager.h"
#include "screens/screen_support.h"

namespace game {

RT_TYPE_BEGIN(LanguagePanel)
  RT_METHOD_ARG(OnChoose, std::string)
  RT_METHOD(OnClose)
  RT_FIELD(flags)
  RT_FIELD(spacing)
RT_TYPE_END

RT_TYPE_BEGIN(LanguageFlag)
  RT_FIELD(flag)
RT_TYPE_END

namespace {
void click() {
  if (SoundManager* s = screens::sound()) s->PlayButtonClickSound();
}
constexpr int kPerRow = 4;
}  // namespace

LanguagePanel* LanguagePanel::show(rt::Object& owner) {
  rt::World& world = owner.world();
  rt::Object* top = &owner;
  while (top->parent()) top = top->parent();
  rt::Object* made = nullptr;
  try {
    made = &world.instantiate(kLanguagePanelTemplate, top);
  } catch (const std::exception& e) {
    world.log().error(std::string("LanguagePanel: cannot show the language choice: ") + e.what());
    return nullptr;
  }
  auto* panel = made->find<LanguagePanel>();
  if (!panel) {
    world.log().error(std::string("LanguagePanel: template '") + kLanguagePanelTemplate + "' has no LanguagePanel");
    // Without its component the made object could not be closed, so it is removed again before
    // giving up.
    world.destroy(*made);
    return nullptr;
  }
  if (auto* hint = top->find<HintGuide>()) hint->coveredBy.emplace_back(made);
  return panel;
}

// Rows of up to four, each centred; the rows centred about the panel.
void LanguagePanel::prepare() {
  const rt::Languages& languages = world().system<rt::Languages>();
  const auto tables = languages.available();
  const int n = static_cast<int>(tables.size());
  // Rounded up: 9 tables need (9 + 3) / 4 = 3 rows, and no tables give 0 rows and no buttons.
  const int rows = (n + kPerRow - 1) / kPerRow;
  for (int i = 0; i < n; ++i) {
    const int row = i / kPerRow;
    // The last row may be short and is centred by its own count. With 6 tables and a spacing of
    // 320, the first row has x at -480, -160, 160 and 480 with y 160; the second has x at -160 and
    // 160 with y -160.
    const int inRow = std::min(kPerRow, n - row * kPerRow);
    const float x = (static_cast<float>(i % kPerRow) - (inRow - 1) / 2.f) * spacing;
    const float y = ((rows - 1) / 2.f - static_cast<float>(row)) * spacing;
    addButton(*tables[static_cast<std::size_t>(i)], {x, y, 0}, tables[static_cast<std::size_t>(i)]->code == languages.current());
  }
}

void LanguagePanel::addButton(const rt::LanguageTable& table, rt::Vec3 at, bool current) {
  rt::Object* parent = flags ? flags.get() : &object();
  rt::Object* button = nullptr;
  // A button that cannot be made is logged and left out; the loop in prepare() goes on with the
  // others, and its place stays empty.
  try {
    button = &world().instantiate(kLanguageFlagTemplate, parent);
  } catch (const std::exception& e) {
    world().log().error(std::string("LanguagePanel: no button for ") + table.code + ": " + e.what());
    return;
  }
  button->setName("language-" + table.code);
  button->setLocalPosition(at);
  if (rt::Object* f = button->findDescendant("flag"))
    if (auto* img = f->find<rt::Image>()) img->setSprite({table.flag});
  if (rt::Object* mark = button->findDescendant("mark")) mark->setOn(current);
  if (auto* b = button->find<rt::Button>()) b->onClick.add(object(), "OnChoose", rt::MethodArg(table.code));
}

void LanguagePanel::OnChoose(std::string code) {
  click();
  storeLanguageChoice(world(), code);
  // Destroying comes last, since world() and object() are reached through this component.
  world().destroy(object());
}

void LanguagePanel::OnClose() {
  click();
  world().destroy(object());
}

void LanguageFlag::languageChanged() {
  const rt::Languages& languages = world().system<rt::Languages>();
  const rt::LanguageTable* t = languages.table(languages.current());
  // If the current language has no table, the flag keeps the picture it had.
  if (flag && t) flag->setSprite({t->flag});
}

}  // namespace game
