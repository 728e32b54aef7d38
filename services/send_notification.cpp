/*
 * Loads a list of reminders from JSON and sends them to the notification service the first time
 * focus is lost. prepare fills Data, beforeFirstFrame subscribes to focus changes, and
 * focusChanged checks a stored flag before it lets ReportNotification send the list. readReminders
 * logs nothing and returns its problem as text, so loadData decides what goes to the log.
 */
#include "services/send_notification.h"

#include <nlohmann/json.hpp>

#include "platform/json/json_read.h"
#include "platform/lang/languages.h"
#include "platform/notify/notify.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(SendGNotification)
  RT_METHOD(ReportNotification)
RT_TYPE_END

namespace {
// The longest delay a reminder may have: a leap year.
constexpr long long kLongestDelay = 366LL * 24 * 3600;
}  // namespace

// All or nothing: the first problem ends the reading and is returned. An empty result means
// success, also for an empty list.
std::string SendGNotification::readReminders(const std::string& file, const std::string& text,
                                             std::vector<NotificationData>& out,
                                             const std::function<bool(const std::string&)>& knownKey) {
  out.clear();
  const rt::JsonRead read = rt::readJson(text);
  if (!read.ok()) return file + ": " + read.problem;
  const nlohmann::json& j = read.value;
  if (!j.is_object() || !j.contains("reminders")) return file + ": expected an object with a list \"reminders\"";
  const auto& list = j["reminders"];
  // Takes the path of keys and indices down to the bad value, such as reminders, 2, Title, and
  // empties the list so that no half-read one gets out.
  auto bad = [&](const std::vector<std::string>& at, const std::string& what) {
    out.clear();
    return rt::jsonFieldProblem(file, text, at, what);
  };
  if (!list.is_array()) return bad({"reminders"}, "must be a list");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string n = std::to_string(i);
    const auto& e = list[i];
    if (!e.is_object()) return bad({"reminders", n}, "must be an object with Title, Discription and NotificationTime");
    NotificationData d;
    // The references point into d, so one loop can fill both the title and the text; d may be
    // moved away only after that loop.
    const struct {
      const char* own;
      const char* key;
      std::string& text;
      std::string& textKey;
    } words[] = {{"Title", "TitleKey", d.Title, d.TitleKey},
                 {"Discription", "DiscriptionKey", d.Discription, d.DiscriptionKey}};
    // The key is checked before the own words. Own words are required only when the key is absent
    // or empty; an entry may give both, and ReportNotification then uses the key.
    for (const auto& w : words) {
      if (e.contains(w.key)) {
        if (!e[w.key].is_string()) return bad({"reminders", n, w.key}, "must be a key of the language tables");
        w.textKey = e[w.key].get<std::string>();
        if (knownKey && !knownKey(w.textKey))
          return bad({"reminders", n, w.key}, "names '" + w.textKey + "', which the language tables do not have");
      }
      if (e.contains(w.own) && !e[w.own].is_string()) return bad({"reminders", n, w.own}, "must be a text");
      if (e.contains(w.own)) w.text = e[w.own].get<std::string>();
      else if (w.textKey.empty())
        return bad({"reminders", n, w.own}, std::string("must be a text (or give ") + w.key + ")");
    }
    if (!e.contains("NotificationTime") || !e["NotificationTime"].is_object())
      return bad({"reminders", n, "NotificationTime"}, "must be an object of Hours, Minutes and Seconds");
    const auto& t = e["NotificationTime"];
    struct Part {
      const char* key;
      std::int32_t& value;
      std::int32_t most;
    };
    // Each part may span 366 days in its own unit, so Hours goes up to 8784. The sum is checked
    // separately below.
    const Part parts[] = {{"Hours", d.NotificationTime.Hours, 366 * 24},
                          {"Minutes", d.NotificationTime.Minutes, 366 * 24 * 60},
                          {"Seconds", d.NotificationTime.Seconds, 366 * 24 * 3600}};
    for (const Part& p : parts) {
      // A part left out stays 0, so an entry with only Minutes 30 fires after 1800 seconds.
      if (!t.contains(p.key)) continue;
      const auto v = rt::jsonIntegerIn<std::int32_t>(t[p.key], 0, p.most);
      if (!v)
        return bad({"reminders", n, "NotificationTime", p.key},
                   "must be a whole number from 0 to " + std::to_string(p.most));
      p.value = *v;
    }
    // Parts that are each in range can still add up to too much: 8784 hours and 1 second make
    // 31622401, one above the limit.
    if (d.NotificationTime.seconds() > kLongestDelay)
      return bad({"reminders", n, "NotificationTime"}, "is longer than a year");
    out.push_back(std::move(d));
  }
  return {};
}

void SendGNotification::loadData(const std::string& file) {
  Data.clear();
  std::string content, error;
  const rt::ReadResult r = rt::readFile(file, content, &error);
  if (r != rt::ReadResult::Ok) {
    world().log().warning(file + (r == rt::ReadResult::Missing ? ": missing" : ": " + error) + "; no reminders");
    return;
  }
  if (std::string problem = readReminders(file, content, Data); !problem.empty())
    world().log().warning(problem + "; no reminders");
}

void SendGNotification::prepare() {
  auto& sys = world().system<rt::SystemServices>();
  // Entries already in Data win over the file, and without an assets folder nothing is read.
  if (Data.empty() && !sys.paths.assetsDir.empty()) loadData(sys.paths.assetsDir + "/config/reminders.json");
}

void SendGNotification::beforeFirstFrame() {
  // Reminders of an earlier run stay scheduled.
  world().system<rt::NotificationService>().initialise(false);
  // The callback captures this, so beforeFree has to remove the listener before the component
  // goes.
  focusListener_ = world().system<rt::SystemServices>().onFocus([this](bool focused) { focusChanged(focused); });
}

void SendGNotification::beforeFree() {
  if (focusListener_) world().system<rt::SystemServices>().removeFocusListener(focusListener_);
  // Zero means no listener, so a second call does nothing.
  focusListener_ = 0;
}

void SendGNotification::focusChanged(bool focused) {
  if (focused) return;
  auto& prefs = world().system<rt::Preferences>();
  if (prefs.getInt(kSentKey) != 0) return;
  // The flag is stored before the sending, so every later loss of focus returns at the test above.
  prefs.setInt(kSentKey, 1);
  ReportNotification();
}

// Does not look at the stored flag, so a direct call sends the whole list again. Table texts are
// looked up here, which fixes their language at the moment of sending.
void SendGNotification::ReportNotification() {
  auto& service = world().system<rt::NotificationService>();
  const rt::Languages& words = world().system<rt::Languages>();
  for (const auto& d : Data)
    service.send(d.TitleKey.empty() ? d.Title : words.text(d.TitleKey),
                 d.DiscriptionKey.empty() ? d.Discription : words.text(d.DiscriptionKey),
                 d.NotificationTime.seconds(), "icon_0", "icon_1", "Opened from Minimized Notification");
}

}  // namespace game
