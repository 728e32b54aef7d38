// Local notifications: reminders scheduled to show on the desktop after a
// delay, even once the game has quit. With desktop timers on, each reminder
// becomes a timer of the user's service manager (systemd-run --user, started
// with an argument list, never through a shell) that runs notify-send with
// the game's icon. Without them (headless runs, tests) reminders are only
// recorded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

struct Reminder {
  std::string title;
  std::string text;
  long long delaySeconds = 0;
  std::string smallIcon;
  std::string largeIcon;
  std::string customData;
  double scheduledAt = 0;  // game time when scheduled
};

class NotificationService : public WorldSystem {
 public:
  explicit NotificationService(World& world) : world_(world) {}
  ~NotificationService() override;

  // Where icons are (<folder>/<name>.svg or .png) and whether reminders
  // become real desktop timers.
  void configure(const std::string& iconFolder, bool desktopTimers);
  bool desktopTimers() const { return desktop_; }
  // Starts the service; with `cancelPending` the game's pending desktop
  // reminders are stopped.
  void initialise(bool cancelPending);
  void send(const std::string& title, const std::string& text, long long delaySeconds,
            const std::string& smallIcon, const std::string& largeIcon, const std::string& customData);
  const std::vector<Reminder>& scheduled() const { return scheduled_; }

  // The argument list that schedules one reminder (for tests to read).
  std::vector<std::string> timerCommand(const Reminder& r, const std::string& unit) const;
  // The program started in place of systemd-run (tests).
  void setTimerProgram(std::string program) { timerProgram_ = std::move(program); }

  void step(World& world, FramePhase phase) override;

 private:
  std::string iconPath(const std::string& name) const;
  void unavailable(const std::string& why);
  World& world_;
  std::string iconFolder_;
  bool desktop_ = false;
  bool saidUnavailable_ = false;
  std::string timerProgram_ = "systemd-run";
  std::vector<Reminder> scheduled_;
  std::vector<pid_t> children_;
};

}  // namespace rt
