/*
 * Turns scene names and pairs of tags into steps, as data only. sceneBit gives a scene name its
 * bit, the four tables hold rows keyed by scene bits and tags, and findContactRow looks up a
 * contact; the drag and stay tables are handed out whole. Each table is a function-local static,
 * built at its first call and constant afterwards, so references and row pointers into it stay
 * valid. No step is carried out here, so new behaviour made of existing steps needs only a new
 * row.
 */
#include "treatment/applicator_tables.h"

#include "core/game_scene.h"

namespace game {

// The whole name must match, case included. An unknown name gives kNoScene, which is 0 and so
// shares a bit with no row.
unsigned sceneBit(std::string_view s) {
  if (s == GameUtils::CAT_VIEW_SCENE) return kCatScene;
  if (s == GameUtils::DOG_VIEW_SCENE) return kDogScene;
  if (s == GameUtils::BUNNY_VIEW_SCENE) return kBunnyScene;
  if (s == GameUtils::Tiger_VIEW_SCENE) return kTigerScene;
  if (s == GameUtils::PANDA_VIEW_SCENE) return kPandaScene;
  return kNoScene;
}

namespace {
using D = DragStep;
using L = ToolLoop;
using C = ContactStep;
using I = ItemValue;
}  // namespace

// Within a row, poses, flags and loops come before the event, so its handlers find them done.
// Actions written without a loop take the default Scanning, which has no meaning for them.
const std::vector<DragRow>& dragBeginTable() {
  static const std::vector<DragRow> rows = {
      {kCatScene, "tweeker", {{D::UprightTool}, {D::FireStaying}}},
      {kCatScene, "rashbrush", {{D::FireStaying}}},
      {kDogScene, "scanner", {{D::LoopOn, L::Scanning}, {D::FireStaying}}},
      {kBunnyScene, "Brush", {{D::FireStaying}}},
      {kTigerScene, "Shower", {{D::LoopOn, L::Shower}, {D::FirstChildOn}, {D::FireStaying}}},
      {kTigerScene, "Towel", {{D::FireStaying}}},
      {kPandaScene, "X", {{D::SetStaying}, {D::LoopOn, L::Scanning}, {D::LogBegin}, {D::FireStaying}}},
  };
  return rows;
}

// LoopOff stands before the closing event in each row that has one. Rubbing, Brushing and Soap are
// stopped here although no begin row starts them, and no other table stops a loop.
const std::vector<DragRow>& dragEndTable() {
  static const std::vector<DragRow> rows = {
      {kCatScene, "tweeker", {{D::FireExit}}},
      {kCatScene, "rashbrush", {{D::LoopOff, L::Rubbing}, {D::FireExit}}},
      {kDogScene, "scanner", {{D::LoopOff, L::Scanning}, {D::FireExit}}},
      {kDogScene, "Picker", {{D::FireExit}}},
      {kBunnyScene, "Brush", {{D::FireExit}}},
      {kTigerScene, "Shower", {{D::LoopOff, L::Shower}, {D::FirstChildOff}, {D::FireExit}}},
      {kTigerScene, "Towel", {{D::LoopOff, L::Rubbing}, {D::FireExit}}},
      {kTigerScene, "ToothBrush", {{D::LoopOff, L::Brushing}, {D::FireExit}}},
      {kTigerScene, "Sponge", {{D::LoopOff, L::Soap}, {D::FireExit}}},
      {kPandaScene, "X", {{D::LoopOff, L::Scanning}, {D::FireTouchEnd}}},
  };
  return rows;
}

// A row with no steps still counts as a match and leaves both colliders on, so the same pair can
// meet again. Pimple with Brush depends on that: one pimple takes several contacts.
const std::vector<ContactRow>& contactTable() {
  // Steps of the shared placing rows (made once, with the rows: the table
  // is read at every contact).
  static const std::vector<C> sealed = {C::TargetColliderOff, C::ToolColliderOff, C::ListenerOff};
  // For pieces swapped for a picture on the target: the tool itself is hidden, so no ListenerOff
  // is listed. Tool and target carry the same tag, so Bone1 laid on Bone2 finds no row.
  static const std::vector<C> bone = {C::TargetColliderOff, C::ToolHidden, C::TargetImageOn, C::StarsAtTarget};
  // The rows copy sealed and bone, so both must be declared above this point, and a change to
  // either reaches each row that names it.
  static const std::vector<ContactRow> rows = {
      // Cat
      {kCatScene, "rat", "rattrap", {C::ToolColliderOff, C::ListenerOff}, I::Unchanged},
      {kCatScene, "trash", "leaf", {C::ToolColliderOff, C::ListenerOff}, I::ToolName},
      {kCatScene, "rashes", "rashbrush", {}, I::TargetName},
      {kCatScene, "rashgerm1", "rashcream", {C::TargetColliderOff, C::ListenerOff}, I::TargetTag},
      {kCatScene, "rashgerm2", "rashcream", {C::TargetColliderOff, C::ListenerOff}, I::TargetTag},
      {kCatScene, "rashgerm3", "rashcream", {C::TargetColliderOff, C::ListenerOff}, I::TargetTag},
      {kCatScene, "talebandage", "bandage",
       {C::TargetColliderOff, C::ListenerOff, C::TargetImageOn, C::StarsAtTarget, C::ToolHidden},
       I::Unchanged},
      {kCatScene, "mouth", "meat", sealed, I::Unchanged},
      {kCatScene, "Thorn1", "tweeker", {}, I::TargetTag},
      {kCatScene, "Thorn2", "tweeker", {}, I::TargetTag},
      {kCatScene, "Thorn3", "tweeker", {}, I::TargetTag},
      {kCatScene, "Thorn4", "tweeker", {}, I::TargetTag},
      {kCatScene, "Thorn5", "tweeker", {C::LogTargetName}, I::TargetTag},
      {kCatScene, "tray", "tweeker", {}, I::TargetTag},
      // Dog
      {kDogScene, "scannercheckpoint", "scanner",
       {C::ToolColliderOff, C::ListenerOff, C::TargetColliderOff}, I::Unchanged},
      {kDogScene, "stomachobjects", "Picker", {C::TargetColliderOff}, I::TargetName},
      {kDogScene, "trash", "Picker", {}, I::TargetTag},
      {kDogScene, "InjectionHitPoint", "Injection", sealed, I::Unchanged},
      {kDogScene, "MedicineMouthPoint", "Medicine", sealed, I::Unchanged},
      {kDogScene, "Cut", "Plaster",
       {C::TargetColliderOff, C::ToolColliderOff, C::RecordItem, C::ListenerOff}, I::TargetName},
      {kDogScene, "mouth", "meat", sealed, I::Unchanged},
      // Bunny
      {kBunnyScene, "RightEye", "EyeDropper", {C::ListenerOff, C::TargetColliderOff}, I::TargetTag},
      {kBunnyScene, "LeftEye", "EyeDropper", {C::ListenerOff, C::TargetColliderOff}, I::TargetTag},
      {kBunnyScene, "InjectionHitPoint", "Injection", sealed, I::Unchanged},
      {kBunnyScene, "MirrorCheckPoint", "Mirror", sealed, I::Unchanged},
      {kBunnyScene, "Pimple", "Brush", {}, I::TargetName},
      // Tiger
      {kTigerScene, "MirrorCheckPoint", "Mirror", sealed, I::Unchanged},
      {kTigerScene, "TeethDirt", "DirtPicker",
       {C::TargetColliderOff, C::TargetFalls, C::DestroyTargetLater}, I::Unchanged},
      {kTigerScene, "LotionAbovePoint", "Lotion", sealed, I::Unchanged},
      {kTigerScene, "Paste", "Shower", {C::DestroyTarget}, I::Unchanged},
      {kTigerScene, "WaterVapors", "Towel", {}, I::Unchanged},
      // Panda
      {kPandaScene, "Crack", "X", {C::TargetColliderOff, C::ToolColliderOff}, I::Unchanged},
      {kPandaScene, "Bone1", "Bone1", bone, I::Unchanged},
      {kPandaScene, "Bone2", "Bone2", bone, I::Unchanged},
      {kPandaScene, "Bone3", "Bone3", bone, I::Unchanged},
      {kPandaScene, "Bone4", "Bone4", bone, I::Unchanged},
      {kPandaScene, "Bone5", "Bone5", bone, I::Unchanged},
      {kPandaScene, "HeadBandage", "HeadBandage",
       {C::TargetColliderOff, C::PointerAtTarget, C::ToolHidden, C::TargetImageOn}, I::Unchanged},
      {kPandaScene, "ArmBandage", "ArmBandage",
       {C::TargetColliderOff, C::ToolHidden, C::TargetImageOn, C::PointerAtTarget}, I::Unchanged},
      {kPandaScene, "MedicineMouthPoint", "Medicine", sealed, I::Unchanged},
      // Feeding with the spoon: one pair of rows for the bunny and the panda.
      {kBunnyScene | kPandaScene, "Plate", "Spoon", {C::TargetColliderOff}, I::TargetTag},
      {kBunnyScene | kPandaScene, "mouth", "Spoon",
       {C::TargetColliderOff, C::RecordItem, C::ListenerOff}, I::TargetTag},
  };
  return rows;
}

// A row serves a scene when their bits overlap. The spoon rows hold 4 | 16 = 20: the bunny's 4 &
// 20 is 4, a match, while the tiger's 8 & 20 is 0. The result points into the table and is not the
// caller's to delete.
const ContactRow* findContactRow(std::string_view sceneName, std::string_view targetTag,
                                 std::string_view toolTag) {
  const unsigned scene = sceneBit(sceneName);
  if (scene == kNoScene) return nullptr;
  // Has to be a reference: the row's address is returned, and the address of a loop copy would
  // dangle.
  for (const auto& row : contactTable())
    if ((row.scenes & scene) && row.targetTag == targetTag && row.toolTag == toolTag) return &row;
  return nullptr;
}

// The tooth rows record the tag, so currentItem tells upper from lower dirt; the sponge row leaves
// currentItem as it was.
const std::vector<StayRow>& stayTable() {
  static const std::vector<StayRow> rows = {
      {kTigerScene, "TeethUpperDirt", "ToothBrush", true},
      {kTigerScene, "TeethLowerDirt", "ToothBrush", true},
      {kTigerScene, "TigerBody", "Sponge", false},
  };
  return rows;
}

}  // namespace game
