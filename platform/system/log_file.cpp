#include "platform/system/log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace rt {
namespace {

// One line per entry: a text that holds line breaks goes on indented
// continuation lines, so no text can pass itself off as a line of its own.
std::string formatLine(const LogLine& line) {
  char head[64];
  std::snprintf(head, sizeof head, "[%.3f] %s: ", line.time, toString(line.level));
  std::string out = head;
  for (char c : line.text) {
    if (c == '\n') out += "\n    ";
    else if (c != '\r') out += c;
  }
  out += '\n';
  return out;
}

void echo(std::FILE* f, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

}  // namespace

bool attachLogFile(Log& log, const std::string& path, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  if (fs::exists(p, ec)) fs::rename(p, path + ".1", ec);

  std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "we"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  std::string reason = file ? std::string() : std::strerror(errno);

  log.setSink([file](const LogLine& line) {
    std::string text = formatLine(line);
    if (file) echo(file.get(), text);
    if (line.level != LogLevel::Info) echo(stderr, text);
  });
  if (!file) {
    if (error) *error = reason;
    log.warning("log: cannot open " + path + " (" + reason + "); logging to stderr only");
    return false;
  }
  return true;
}

}  // namespace rt
