// Every template the game ships loads with the game's components, and the
// designers' sandbox answers a tool dragged onto its target.
#include <gtest/gtest.h>

#include <cctype>

#include "ads/ads_manager.h"
#include "core/game_types.h"
#include "platform/lang/languages.h"
#include "platform/register_platform.h"
#include "platform/scene/journal.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "screens/sandbox/sandbox_view.h"
#include "services/screenshot_share.h"

namespace {

// Registers the platform's types and then the game's in one registry, against which a template
// library loads the shipped folder. One test stops at loading; the other hands the library to a
// world, builds the sandbox and drags its tool by feeding pointer input between steps. Both
// declare the registry before the library, so it is destroyed after it.
struct GameTypes {
  rt::TypeRegistry reg;
  GameTypes() {
    rt::registerPlatformTypes(reg);
    game::registerAllTypes(reg);
  }
};

TEST(ShippedTemplates, AllLoad) {
  GameTypes types;
  rt::TemplateLibrary lib(types.reg);
  EXPECT_NO_THROW(lib.loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates"));
  EXPECT_TRUE(lib.has("SandboxView"));
}

bool hasLetters(const std::string& s) {
  for (unsigned char c : s)
    if (std::isalpha(c) || c >= 0x80) return true;
  return false;
}

// Every shown text with letters in the templates of `lib` (but the
// designers' sandbox) that does not come from a key of the language
// tables, as "Template: object path"; and the shared texts written out.
std::vector<std::string> wordsWithoutKey(const std::shared_ptr<rt::TemplateLibrary>& lib) {
  std::vector<std::string> found;
  for (const std::string& name : lib->names()) {
    if (name == "SandboxView") continue;
    rt::World w;
    w.setTemplates(lib);
    w.instantiate(name, nullptr, false);
    w.forEachObject([&](rt::Object& o) {
      for (auto* t : o.findAll<rt::Text>())
        if (t->key.empty() && hasLetters(t->text)) found.push_back(name + ": " + o.path() + " \"" + t->text + "\"");
      for (auto* s : o.findAll<game::ScreenShotShare>())
        if (s->textKey.empty() && hasLetters(s->textToShare)) found.push_back(name + ": " + o.path() + " textToShare");
      for (auto* a : o.findAll<game::AdsManager>())
        if (a->textToShareKey.empty() && hasLetters(a->textToShare)) found.push_back(name + ": " + o.path() + " textToShare");
    });
  }
  return found;
}

TEST(ShippedTemplates, EveryShownWordComesFromTheLanguageTables) {
  GameTypes types;
  auto lib = std::make_shared<rt::TemplateLibrary>(types.reg);
  lib->loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates");
  for (const std::string& line : wordsWithoutKey(lib)) ADD_FAILURE() << line << ": give it a key of assets/lang/en.json";

  // What the walk finds: a text with letters and no key; digits and an
  // empty text need none.
  auto small = std::make_shared<rt::TemplateLibrary>(types.reg);
  small->addText("Panel", R"({"children": [{"name": "hello", "text": {"text": "Hello"}},
                                          {"name": "digit", "text": {"text": "5 _"}},
                                          {"name": "keyed", "text": {"key": "gate.title"}},
                                          {"name": "none", "text": {"text": ""}}]})");
  EXPECT_EQ(wordsWithoutKey(small), (std::vector<std::string>{"Panel: Panel/hello \"Hello\""}));
}

// Template keys are checked against the tables when the game loads them: a
// key English lacks stops the start, naming the file, the object and the key.
TEST(ShippedTemplates, AnUnknownTextKeyIsAnError) {
  GameTypes types;
  rt::AssetNames names;
  names.textKeys = {"gate.title"};
  rt::TemplateLibrary lib(types.reg, names);
  EXPECT_NO_THROW(lib.addText("Good", R"({"text": {"key": "gate.title"}})", "Good.json"));
  try {
    lib.addText("Bad", R"({"children": [{"name": "title", "text": {"key": "gate.titel"}}]})", "Bad.json");
    ADD_FAILURE() << "the unknown key was taken";
  } catch (const rt::TemplateError& e) {
    EXPECT_STREQ(e.what(), "Bad.json: Bad/title: Text.key: unknown text key 'gate.titel' (not in the language tables)");
  }
}

TEST(Sandbox, ToolOnTargetSoundsAndSparkles) {
  GameTypes types;
  auto lib = std::make_shared<rt::TemplateLibrary>(types.reg);
  lib->loadFolder(std::string(TEST_SOURCE_DIR) + "/assets/templates");
  rt::World w;
  w.setTemplates(lib);
  auto& view = w.instantiate("SandboxView");
  for (int i = 0; i < 10; ++i) w.step(1.0 / 60, 1.0 / 60);
  auto& input = w.system<rt::Input>();
  const rt::Vec3 from = view.findDescendant("tool")->worldPosition();
  const rt::Vec3 to = view.findDescendant("target")->worldPosition();
  input.pointerDownWorld(from.xy());
  w.step(1.0 / 60, 1.0 / 60);
  for (int i = 1; i <= 20; ++i) {
    input.pointerMoveWorld(from.xy() + (to.xy() - from.xy()) * (i / 20.f));
    w.step(1.0 / 60, 1.0 / 60);
  }
  input.pointerUpWorld(to.xy());
  for (int i = 0; i < 5; ++i) w.step(1.0 / 60, 1.0 / 60);
  EXPECT_EQ(view.find<game::SandboxView>()->touches, 1);
  auto& journal = w.system<rt::Journal>();
  EXPECT_TRUE(journal.has("cue", "PlayCollisionSound"));
  EXPECT_TRUE(journal.has("particle", "star"));
  EXPECT_NEAR(view.findDescendant("tool")->worldPosition().x, from.x, 0.01) << "the tool goes back";
}

}  // namespace
