// The engine log: every line a component, the runtime or the ad layer
// writes. Every line goes to an optional sink (stderr, the log file); the
// newest kLinesKept are also kept in memory for state dumps and scenario
// expectations, so a long session's memory does not grow with its log.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/history.h"

namespace rt {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  double time;  // game time when written
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static constexpr std::size_t kLinesKept = 4000;
  using Sink = std::function<void(const LogLine&)>;

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  // Writes a warning only the first time `key` is seen (missing pictures,
  // no audio device): one line per problem, not one per frame.
  void warnOnce(std::string_view key, std::string_view text);

  // The kept lines; lines().total() counts every line written.
  const History<LogLine>& lines() const { return lines_; }
  // True when a kept line numbered `fromLine` or later (counted over every
  // line written) contains `fragment`.
  bool contains(std::string_view fragment, std::size_t fromLine = 0) const;
  void setSink(Sink sink) { sink_ = std::move(sink); }
  void setTimeSource(std::function<double()> now) { now_ = std::move(now); }

 private:
  History<LogLine> lines_{kLinesKept};
  std::vector<std::string> onceKeys_;
  Sink sink_;
  std::function<double()> now_;
};

const char* toString(LogLevel level);

}  // namespace rt
