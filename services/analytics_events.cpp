/*
 * Reports what the player does to the analytics system, within the limits of the privacy choice.
 * The starter hands over the consent, initialises the system and then follows changes of the
 * choice. An event caller on a button reports clicks; on another object it reports the object
 * becoming active or inactive, under names built by GetEventString. UniversalAnalytics only writes
 * log lines, and the free functions at the end send custom events.
 */
#include "services/analytics_events.h"

#include "core/privacy_choice.h"
#include "platform/analytics/analytics.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace game {

const rt::TypeInfo& StartGameAnalytics::staticType() {
  static const rt::TypeInfo info = rt::TypeBuilder<StartGameAnalytics>("StartGameAnalytics").build();
  return info;
}

RT_TYPE_BEGIN(GAEventCaller)
  RT_METHOD(ButtonEvent)
  RT_FIELD(EventString)
  RT_FIELD(customSceen)
  RT_FIELD(customPanel)
  RT_FIELD(customButton)
  RT_FIELD(CustomSceenName)
  RT_FIELD(customPanelName)
  RT_FIELD(customButtonName)
  RT_FIELD(TempPanelname)
  RT_FIELD(OpenString)
  RT_FIELD(closeString)
  RT_FIELD(clickString)
RT_TYPE_END

RT_TYPE_BEGIN(UniversalAnalytics)
  RT_METHOD(Destroy)
  RT_FIELD(isTesting)
  RT_FIELD(showDebugLogs)
RT_TYPE_END

namespace {
// The consent the privacy popup stores: 1 once it was agreed to, and not
// declined since on the privacy panel.
bool consentGiven(rt::World& w) {
  // A missing store counts as no consent, and a later decline outweighs a stored 1.
  auto* prefs = w.findSystem<rt::Preferences>();
  return prefs && prefs->getInt("GDPR_Consent") == 1 && !consentDeclined(w);
}
}  // namespace

// ------------------------------------------------------------ starter

void StartGameAnalytics::beforeFirstFrame() {
  auto& a = world().system<rt::Analytics>();
  // Consent is set before initialising, so the system does not start without knowing the answer.
  a.setConsent(consentGiven(world()));
  a.initialize();
}

void StartGameAnalytics::everyFrame() {
  auto& a = world().system<rt::Analytics>();
  const bool allowed = consentGiven(world());
  // Checked each frame so that a choice made during play takes effect without a restart; the
  // setter is called only when the answer differs.
  if (a.consent() != allowed) a.setConsent(allowed);
}

// ------------------------------------------------------------ event caller

bool GAEventCaller::hasButton() const { return object().find<rt::Button>() != nullptr; }

void GAEventCaller::send(const std::string& name) {
  if (consentDeclined(world())) return;  // analytics off: nothing is queued either
  auto& a = world().system<rt::Analytics>();
  // An event that comes before initialisation was requested is dropped here, not kept for later.
  if (a.initializeRequested()) a.designEvent(name, 0);
}

void GAEventCaller::becameActive() {
  if (auto* button = object().find<rt::Button>()) {
    // Registered once: a button switched off and on again still reports
    // each click once.
    if (!clickRegistered_) {
      button->onClick.add(object(), "ButtonEvent");
      clickRegistered_ = true;
    }
    // A button reports its clicks alone, so its appearing sends nothing.
    return;
  }
  // Asked here as well as in send, because GetEventString also rewrites EventString and
  // TempPanelname and should not run before initialisation was requested.
  if (world().system<rt::Analytics>().initializeRequested()) send(GetEventString() + OpenString);
}

void GAEventCaller::becameInactive() {
  if (hasButton()) return;
  if (world().system<rt::Analytics>().initializeRequested()) send(GetEventString() + closeString);
}

void GAEventCaller::ButtonEvent() {
  if (world().system<rt::Analytics>().initializeRequested()) send(GetEventString() + clickString);
}

std::string GAEventCaller::GetEventString() {
  std::string scene = CustomSceenName;
  if (!customSceen) {
    const auto& scenes = world().sceneList();
    const int index = world().activeSceneIndex();
    // An index outside the scene list gives an empty scene name, and the event is still sent.
    scene = index >= 0 && index < static_cast<int>(scenes.size()) ? scenes[static_cast<std::size_t>(index)] : "";
  }
  const std::string button = customButton ? customButtonName : object().name();
  std::string panel;
  // A button takes its panel from the nearest event caller above it, using the TempPanelname that
  // caller last stored. In scene "Game" under panel "Shop", a button "Buy" gives "UI: Game: Shop:
  // Buy_", and the caller appends clickString.
  if (hasButton()) {
    if (customPanel) panel = customPanelName;
    else if (rt::Object* above = getParent(&object())) panel = above->find<GAEventCaller>()->TempPanelname;
    else panel = "Main Scene";
    TempPanelname = panel;
    EventString = "UI: " + scene + ": " + panel + ": " + button + "_";
  } else {
    // Without a button the object is itself the panel, so the name stops after it, as in "UI:
    // Game: Shop: ", and the open or close string follows.
    if (customPanel) panel = customPanelName;
    else if (object().name().find("Canvas") != std::string::npos) panel = "Main Scene";
    else panel = object().name();
    TempPanelname = panel;
    EventString = "UI: " + scene + ": " + panel + ": ";
  }
  return EventString;
}

rt::Object* GAEventCaller::getParent(rt::Object* start) {
  // The search starts at the parent, so an event caller does not find itself.
  for (rt::Object* o = start ? start->parent() : nullptr; o; o = o->parent())
    if (o->find<GAEventCaller>()) return o;
  return nullptr;
}

// ------------------------------------------------------------ debug logger

void UniversalAnalytics::LogDebug(const std::string& message) {
  if (showDebugLogs) world().log().info("UniversalAnalyticsX >> " + message);
}

void UniversalAnalytics::LogEvent(const std::string& category, const std::string& action, const std::string& label,
                                  int) {
  // Static callers go through the instance, whose showDebugLogs decides whether the line is
  // written; with no instance nothing is logged.
  if (auto* self = instance())
    self->LogDebug("Category: " + category + " | Action: " + action + " | Label: " + label);
}

void UniversalAnalytics::Destroy() { LogDebug("Destroy"); }

void UniversalAnalytics::prepare() {
  // An object that fails to claim the instance stops here; beforeFree gives the claim up.
  if (!claimInstance(*this)) return;
  LogDebug("Awake");
}
void UniversalAnalytics::beforeFirstFrame() { LogDebug("Start"); }
void UniversalAnalytics::becameActive() { LogDebug("OnEnable"); }
void UniversalAnalytics::becameInactive() { LogDebug("OnDisable"); }
void UniversalAnalytics::beforeFree() { releaseInstance(*this); }

// ------------------------------------------------------------ custom events

void sendAnalytics(const std::string& eventName, const std::string& callingFrom, const std::string& anyValue) {
  // The event is dropped when there is no current world or the player has declined. Unlike
  // GAEventCaller::send, this does not ask whether initialisation was requested.
  if (rt::World* w = rt::World::current(); w && !consentDeclined(*w))
    w->system<rt::Analytics>().customEvent(eventName, {{callingFrom, anyValue}});
}

void sendAnalytics(const std::string& eventName) {
  if (rt::World* w = rt::World::current(); w && !consentDeclined(*w)) w->system<rt::Analytics>().customEvent(eventName);
}

}  // namespace game
