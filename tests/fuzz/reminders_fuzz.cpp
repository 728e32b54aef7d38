// config/reminders.json: the reminders, or one problem naming the file and
// none. Never a crash; every delay read is from none to a year.
#include <cstdint>
#include <string>

#include "services/send_notification.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<game::NotificationData> reminders;
  const std::string problem = game::SendGNotification::readReminders("reminders.json", text, reminders);
  if (!problem.empty()) {
    fuzz::require(problem.rfind("reminders.json: ", 0) == 0, "a problem names the file");
    fuzz::require(reminders.empty(), "a broken list schedules nothing");
  }
  for (const auto& r : reminders)
    fuzz::require(r.NotificationTime.seconds() >= 0 && r.NotificationTime.seconds() <= 366LL * 24 * 3600,
                  "a delay from none to a year");
  return 0;
}
