/*
 * Stamps each line with the game time, hands it to the sink and then stores it in the bounded
 * history that contains() searches.
 */
#include "platform/log/log.h"

#include <algorithm>

namespace rt {

void Log::write(LogLevel level, std::string_view text) {
  LogLine line{now_ ? now_() : 0.0, level, std::string(text)};
  // The sink runs first because the push below moves the text out of the line.
  if (sink_) sink_(line);
  lines_.push(std::move(line));
}

void Log::warnOnce(std::string_view key, std::string_view text) {
  // Matches on the key alone, so a different text under a known key is dropped.
  if (std::find(onceKeys_.begin(), onceKeys_.end(), key) != onceKeys_.end()) return;
  onceKeys_.emplace_back(key);
  warning(text);
}

bool Log::contains(std::string_view fragment, std::size_t fromLine) const {
  for (auto it = lines_.from(fromLine); it != lines_.end(); ++it)
    if (it->text.find(fragment) != std::string::npos) return true;
  return false;
}

const char* toString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

}  // namespace rt
