// The vocabulary of ApplicatorListener, written as data: which scene, which
// tool tag and which target tag lead to which steps. docs/treatment.md
// lists the same rows for designers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

// The patient views a row belongs to, as bits so that one row can serve
// several views (the spoon rows are shared by the bunny and the panda).
enum SceneBits : unsigned {
  kNoScene = 0,
  kCatScene = 1u << 0,
  kDogScene = 1u << 1,
  kBunnyScene = 1u << 2,
  kTigerScene = 1u << 3,
  kPandaScene = 1u << 4,
};
// "CatView" -> kCatScene, ...; any other name (main menu, reception) -> kNoScene.
unsigned sceneBit(std::string_view sceneName);

// The sound loops the listener switches.
enum class ToolLoop { Scanning, Shower, Rubbing, Brushing, Soap };

// ---------------------------------------------------------------- drags

enum class DragStep {
  UprightTool,   // world Euler angles (0, 0, 0)
  LoopOn,        // start `loop` unless it plays
  LoopOff,       // stop `loop`
  FirstChildOn,  // the shower's water stream
  FirstChildOff,
  SetStaying,    // the staying flag
  LogBegin,      // debug line "begin"
  FireStaying,   // onStayingCollider
  FireExit,      // onExitCollider
  FireTouchEnd,  // onTouchEnd
};

struct DragAction {
  DragStep step;
  ToolLoop loop = ToolLoop::Scanning;  // for LoopOn / LoopOff
};

struct DragRow {
  unsigned scenes;
  std::string toolTag;
  std::vector<DragAction> actions;
};

// Rows run at drag begin / drag end (the return to the start pose follows
// every drag end, row or not).
const std::vector<DragRow>& dragBeginTable();
const std::vector<DragRow>& dragEndTable();

// ------------------------------------------------------------- contacts

enum class ContactStep {
  TargetColliderOff,
  ToolColliderOff,
  ListenerOff,      // the tool then stays where it touched until the view moves it
  TargetImageOn,    // the placed bandage or bone becomes visible
  ToolHidden,       // deactivate the tool's object
  StarsAtTarget,    // ParticleManger::showStarParticle(target)
  PointerAtTarget,  // ParticleManger::showPointingParticle(target)
  RecordItem,       // write currentItem here (otherwise after the last step)
  LogTargetName,    // debug line "plast point done" + target name
  TargetFalls,      // the target's body: gravity scale 1, no constraints
  DestroyTargetLater,  // destroy the target 3 s later
  DestroyTarget,       // destroy the target at once
};

// What GameManager::currentItem becomes when the row matches.
enum class ItemValue { Unchanged, TargetTag, TargetName, ToolName };

struct ContactRow {
  unsigned scenes;
  std::string targetTag;
  std::string toolTag;
  std::vector<ContactStep> steps;
  ItemValue item;
};

// Rows in the order they are tested. Within one scene every tag pair is
// different, so a contact matches at most one row.
const std::vector<ContactRow>& contactTable();
// The first row for the scene whose target tag and tool tag both match,
// each in its own role; null when none does.
const ContactRow* findContactRow(std::string_view sceneName, std::string_view targetTag,
                                 std::string_view toolTag);

// Seconds after which a "TeethDirt" target is destroyed once picked.
inline constexpr double kFallingTargetLifetime = 3.0;

// --------------------------------------------------------- contact stays

struct StayRow {
  unsigned scenes;
  std::string targetTag;
  std::string toolTag;
  bool recordsTargetTag;  // currentItem = the target's tag
};

// Tested one after the other on every contact-stay report.
const std::vector<StayRow>& stayTable();

}  // namespace game
