// Design events for the studio's reports: the starter that initialises the
// analytics client, the caller that names and sends the events of a panel or
// a button, the debug-only event logger, and the custom-event helpers that
// the ad manager forwards to.
#pragma once

#include <map>
#include <string>

#include "core/singleton.h"
#include "platform/scene/type_builder.h"

namespace game {

// Initialises the analytics client when it starts, and keeps the client
// told whether the stored privacy consent allows sending.
class StartGameAnalytics : public rt::Component {
  RT_COMPONENT(StartGameAnalytics)
 public:
  void beforeFirstFrame() override;
  void everyFrame() override;
};

// On a panel: sends "<prefix>Opens" when enabled and "<prefix>close" when
// disabled. On a button: sends "<prefix>ButtonClick" on each click. Nothing
// is sent before the analytics client was asked to initialise.
class GAEventCaller : public rt::Component {
  RT_COMPONENT(GAEventCaller)
 public:
  std::string EventString;
  bool customSceen = false;
  bool customPanel = false;
  bool customButton = false;
  std::string CustomSceenName;
  std::string customPanelName;
  std::string customButtonName;
  std::string TempPanelname;
  std::string OpenString = "Opens";
  std::string closeString = "close";
  std::string clickString = "ButtonClick";

  void ButtonEvent();
  std::string GetEventString();
  // The nearest ancestor of `start` (its parent upwards) with a GAEventCaller.
  static rt::Object* getParent(rt::Object* start);

  void becameActive() override;
  void becameInactive() override;

 private:
  bool hasButton() const;
  void send(const std::string& name);
  bool clickRegistered_ = false;
};

// A debug-only event logger: it writes and sends nothing else.
class UniversalAnalytics : public rt::Component, public Singleton<UniversalAnalytics> {
  RT_COMPONENT(UniversalAnalytics)
 public:
  bool isTesting = false;
  bool showDebugLogs = false;

  void LogDebug(const std::string& message);
  static void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                       int value);
  void Destroy();

  void prepare() override;
  void beforeFirstFrame() override;
  void becameActive() override;
  void becameInactive() override;
  void beforeFree() override;
};

// Custom events with one named parameter, or none. The ad manager's two
// SendAnalytics operations forward here.
void sendAnalytics(const std::string& eventName, const std::string& callingFrom, const std::string& anyValue);
void sendAnalytics(const std::string& eventName);

}  // namespace game
