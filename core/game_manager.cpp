/*
 * Registers one component as the shared instance and describes its fields to templates, state
 * dumps and conditions. The instance is claimed in prepare and released in beforeFree, so other
 * code can rely on it only between those two calls. The first frame then resets the loop and pause
 * flags and loads the sample lists. The type description is put together by hand because the
 * contact point needs an entry with its own reading and refusing functions.
 */
#include "core/game_manager.h"

#include <cstdio>

namespace game {

namespace {

// The contact point is a record, not a template value: templates cannot set
// it (it is written at run time by the tool listener); state dumps and
// scenario conditions read its point as "x y".
rt::FieldEntry contactField() {
  rt::FieldEntry e;
  e.name = "contact";
  e.kind = rt::FieldKind::Vec3;
  // Binding always reports a failure, so a template that names this field gets an error, not a
  // silently ignored value.
  e.bind = [](rt::Component&, const nlohmann::json&, rt::BindContext& ctx) {
    ctx.fail("the contact point is written at run time and cannot be set in a template");
  };
  e.describe = [](const rt::Component& c) {
    // The cast holds because this entry is added only to GameManager's own field list.
    const rt::Vec2 p = static_cast<const GameManager&>(c).contact;
    char buf[64];
    // %g drops trailing zeros: a contact at (120.5, -40) reads "120.5 -40". Two such numbers and a
    // space stay well below 64 characters.
    std::snprintf(buf, sizeof buf, "%g %g", static_cast<double>(p.x), static_cast<double>(p.y));
    return std::string(buf);
  };
  return e;
}

// Sample catalogue of the test panels; nothing in the game reads it.
std::vector<CatalogueItem> sampleCharacters() {
  return {{"Doctor Mia", "woman-health-worker"}, {"Doctor Leo", "man-health-worker"}};
}
std::vector<CatalogueItem> sampleHats() {
  return {{"Cap", "billed-cap"}, {"Top Hat", "top-hat"}, {"Crown", "crown"}};
}
std::vector<CatalogueItem> sampleGlasses() {
  return {{"Glasses", "glasses"}, {"Sunglasses", "sunglasses"}};
}
std::vector<CatalogueItem> sampleBeardStyles() {
  return {{"Short", "beard-short"}, {"Long", "beard-long"}};
}

}  // namespace

const rt::TypeInfo& GameManager::staticType() {
  // Built on the first call and kept for the whole run, so each caller gets a reference to the
  // same description.
  static const rt::TypeInfo info = [] {
    rt::TypeInfo t = rt::TypeBuilder<GameManager>("GameManager")
                         .method("SetData", &GameManager::SetData)
                         .field("ShowDebugLogs", &GameManager::ShowDebugLogs)
                         .field("isGameFirstLoop", &GameManager::isGameFirstLoop)
                         .field("currentSalonMode", &GameManager::currentSalonMode)
                         .field("currentScene", &GameManager::currentScene)
                         .field("currentItem", &GameManager::currentItem)
                         .field("woundTag", &GameManager::woundTag)
                         .field("isGamePaused", &GameManager::isGamePaused)
                         .build();
    // Added after build(), since the entry is made by hand and not from a member pointer as the
    // others are.
    t.fields.push_back(contactField());
    return t;
  }();
  return info;
}

void GameManager::LogDebug(const std::string& message) {
  if (ShowDebugLogs) world().log().info("GameManager >> " + message);
}

void GameManager::LogErrorDebug(const std::string& message) {
  // Errors obey the same switch as debug lines: with ShowDebugLogs off, nothing is written.
  if (ShowDebugLogs) world().log().error("GameManager >> " + message);
}

void GameManager::SetData() {
  // Each list is replaced, not appended to, so calling SetData again leaves no duplicates.
  charactersDataList = sampleCharacters();
  hatsDataList = sampleHats();
  glassesDataList = sampleGlasses();
  beardStylesDataList = sampleBeardStyles();
}

void GameManager::prepare() {
  world().log().info("GameManager prepared");
  claimInstance(*this);
}

void GameManager::beforeFirstFrame() {
  world().log().info("GameManager start");
  // Both flags are set here whatever they held before the first frame.
  isGameFirstLoop = true;
  isGamePaused = false;
  SetData();
}

void GameManager::becameActive() { world().log().info("GameManager enabled"); }
// Going inactive only logs; the component remains the shared instance until it is freed.
void GameManager::becameInactive() { world().log().info("GameManager disabled"); }
void GameManager::beforeFree() { releaseInstance(*this); }

}  // namespace game
