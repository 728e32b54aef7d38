/*
 * Records reminders and, with desktop timers on, has the user's service manager show them later,
 * independent of the game's own process. send always records first, then starts a helper program
 * whose argument list comes from timerCommand. Process ids of the helpers collect in children_;
 * step reaps those that have ended once a frame, and the destructor goes through the rest.
 * Whatever goes wrong on the desktop side leads to unavailable, which logs a single warning and
 * leaves the record in place.
 */
#include "platform/notify/notify.h"

#include <unistd.h>

#include <chrono>

#include "platform/capture/capture.h"
#include "platform/process/process.h"
#include "platform/scene/journal.h"

namespace rt {

NotificationService::~NotificationService() {
  for (pid_t pid : children_) reapProgram(pid);
}

void NotificationService::configure(const std::string& iconFolder, bool desktopTimers) {
  iconFolder_ = iconFolder;
  desktop_ = desktopTimers;
}

void NotificationService::initialise(bool cancelPending) {
  if (!cancelPending || !desktop_) return;
  std::string error;
  // The pattern has to match the unit names built in send; change the prefix in both places. It
  // also catches timers set by earlier runs, as the process id comes after the prefix.
  const pid_t pid = spawnProgram({"systemctl", "--user", "stop", "pawclinic-reminder-*.timer"}, &error);
  if (pid >= 0) children_.push_back(pid);
}

std::string NotificationService::iconPath(const std::string& name) const {
  // A .png is preferred when both exist; an empty result means the notification gets no icon.
  for (const char* ext : {".png", ".svg"}) {
    const std::string p = iconFolder_ + "/" + name + ext;
    if (pathExists(p)) return p;
  }
  return {};
}

std::vector<std::string> NotificationService::timerCommand(const Reminder& r, const std::string& unit) const {
  // The first "--" ends the options of the timer program; what follows is the command it runs
  // later. A delay below 1 is raised, so 0 and -5 both give "1s". AccuracySec is set because
  // systemd may otherwise delay a timer by up to a minute.
  std::vector<std::string> args = {timerProgram_, "--user", "--quiet", "--collect",
                                   "--unit=" + unit,
                                   "--description=Paw Clinic reminder",
                                   "--on-active=" + std::to_string(r.delaySeconds < 1 ? 1 : r.delaySeconds) + "s",
                                   "--timer-property=AccuracySec=1s",
                                   "--", "notify-send", "--app-name=Paw Clinic"};
  const std::string icon = iconPath(r.largeIcon.empty() ? r.smallIcon : r.largeIcon);
  if (!icon.empty()) args.push_back("--icon=" + icon);
  // After "--" a title or text that starts with '-' is never read as an option.
  args.push_back("--");
  args.push_back(r.title);
  args.push_back(r.text);
  return args;
}

void NotificationService::unavailable(const std::string& why) {
  // One warning for the whole life of the service, whichever reason comes first.
  if (saidUnavailable_) return;
  saidUnavailable_ = true;
  world_.log().warning("reminders: " + why + "; reminders are only recorded");
}

void NotificationService::send(const std::string& title, const std::string& text, long long delaySeconds,
                               const std::string& smallIcon, const std::string& largeIcon,
                               const std::string& customData) {
  Reminder r{title, text, delaySeconds, smallIcon, largeIcon, customData, world_.clock().time()};
  // Recorded before the desktop checks, so scheduled() also lists reminders for which no timer
  // could be started.
  scheduled_.push_back(r);
  world_.system<Journal>().add("reminder", title + "\n" + std::to_string(delaySeconds));
  world_.log().info("reminders: \"" + title + "\" in " + std::to_string(delaySeconds) + " s");
  if (!desktop_) return;
  if (!programAvailable(timerProgram_)) return unavailable("no user service manager here (" + timerProgram_ + " is missing)");
  if (!programAvailable("notify-send")) return unavailable("notify-send is missing (Debian package libnotify-bin)");
  const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  // The count grows with every send, so two reminders within one clock tick still get different
  // unit names.
  const std::string unit = "pawclinic-reminder-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
                           std::to_string(scheduled_.size());
  std::string error;
  const pid_t pid = spawnProgram(timerCommand(r, unit), &error);
  if (pid < 0) return unavailable(error);
  children_.push_back(pid);
}

void NotificationService::step(World&, FramePhase phase) {
  if (phase != FramePhase::EndOfFrame || children_.empty()) return;
  // Returning true drops the id, which must not be reaped again. A helper still running stays for
  // the next frame, and status 0 goes without a message.
  std::erase_if(children_, [&](pid_t pid) {
    const int status = reapProgram(pid);
    if (status == kStillRunning) return false;
    if (status != 0) unavailable("the user's service manager did not take a reminder (no user systemd session?)");
    return true;
  });
}

}  // namespace rt
