#include "services/send_notification.h"

#include <nlohmann/json.hpp>

#include "platform/notify/notify.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(SendGNotification)
  RT_METHOD(ReportNotification)
RT_TYPE_END

void SendGNotification::loadData(const std::string& file) {
  Data.clear();
  std::string content, error;
  const rt::ReadResult r = rt::readFile(file, content, &error);
  if (r != rt::ReadResult::Ok) {
    world().log().warning(file + (r == rt::ReadResult::Missing ? ": missing" : ": " + error) + "; no reminders");
    return;
  }
  try {
    auto j = nlohmann::json::parse(content);
    const auto& list = j.at("reminders");
    if (!list.is_array()) throw std::runtime_error("\"reminders\" must be a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& e = list[i];
      NotificationData d;
      try {
        d.Title = e.at("Title").get<std::string>();
        d.Discription = e.at("Discription").get<std::string>();
        const auto& t = e.at("NotificationTime");
        d.NotificationTime.Hours = t.value("Hours", 0);
        d.NotificationTime.Minutes = t.value("Minutes", 0);
        d.NotificationTime.Seconds = t.value("Seconds", 0);
      } catch (const std::exception& ex) {
        throw std::runtime_error("reminder " + std::to_string(i + 1) + ": " + ex.what());
      }
      if (d.NotificationTime.seconds() < 0)
        throw std::runtime_error("reminder " + std::to_string(i + 1) + ": the delay is negative");
      Data.push_back(std::move(d));
    }
  } catch (const std::exception& ex) {
    Data.clear();
    world().log().warning(file + ": " + ex.what() + "; no reminders");
  }
}

void SendGNotification::prepare() {
  auto& sys = world().system<rt::SystemServices>();
  if (Data.empty() && !sys.paths.assetsDir.empty()) loadData(sys.paths.assetsDir + "/config/reminders.json");
}

void SendGNotification::beforeFirstFrame() {
  // Reminders of an earlier run stay scheduled.
  world().system<rt::NotificationService>().initialise(false);
  focusListener_ = world().system<rt::SystemServices>().onFocus([this](bool focused) { focusChanged(focused); });
}

void SendGNotification::beforeFree() {
  if (focusListener_) world().system<rt::SystemServices>().removeFocusListener(focusListener_);
  focusListener_ = 0;
}

void SendGNotification::focusChanged(bool focused) {
  if (focused) return;
  auto& prefs = world().system<rt::Preferences>();
  if (prefs.getInt(kSentKey) != 0) return;
  prefs.setInt(kSentKey, 1);
  ReportNotification();
}

void SendGNotification::ReportNotification() {
  auto& service = world().system<rt::NotificationService>();
  for (const auto& d : Data)
    service.send(d.Title, d.Discription, d.NotificationTime.seconds(), "icon_0", "icon_1",
                 "Opened from Minimized Notification");
}

}  // namespace game
