// Reminders that invite a child back: scheduled once per installation, the
// first time the game loses focus, from the list in config/reminders.json.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/type_builder.h"

namespace game {

struct TimeToFire {
  std::int32_t Hours = 0;
  std::int32_t Minutes = 0;
  std::int32_t Seconds = 0;
  long long seconds() const {
    return static_cast<long long>(Hours) * 3600 + static_cast<long long>(Minutes) * 60 + Seconds;
  }
};

// A reminder's title and text are its own words (Title, Discription) or,
// with TitleKey and DiscriptionKey, the language table's in the language
// the game speaks when it schedules them.
struct NotificationData {
  std::string Title;
  std::string Discription;
  TimeToFire NotificationTime;
  std::string TitleKey;
  std::string DiscriptionKey;
};

class SendGNotification : public rt::Component {
  RT_COMPONENT(SendGNotification)
 public:
  static constexpr const char* kSentKey = "NotificationSent";
  std::vector<NotificationData> Data;

  void ReportNotification();
  // Reads the reminders from a JSON file; problems go to the log and leave
  // the list empty.
  void loadData(const std::string& file);
  // The reminders of a file's text into `out`: empty when read, else one
  // line naming the file (and the line and field of a bad value); `out`
  // is then empty. Each delay is at most a year. Keys are checked with
  // `knownKey` when it is given.
  static std::string readReminders(const std::string& file, const std::string& text,
                                   std::vector<NotificationData>& out,
                                   const std::function<bool(const std::string&)>& knownKey = {});

  void prepare() override;
  void beforeFirstFrame() override;
  void beforeFree() override;
  void focusChanged(bool focused);

 private:
  int focusListener_ = 0;
};

}  // namespace game
