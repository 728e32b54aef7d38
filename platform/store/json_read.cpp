#include "platform/store/json_read.h"

namespace rt {
namespace {

// "line L, column C" of a byte offset (1-based, columns in bytes).
std::string where(std::string_view text, std::size_t byte) {
  if (byte > text.size()) byte = text.size();
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < byte; ++i) {
    if (text[i] == '\n') ++line, column = 1;
    else ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The byte at which the nesting first goes deeper than `maxDepth`, if it
// does. Brackets inside strings do not count.
std::optional<std::size_t> tooDeep(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// The library's explanation without its own prefixes ("[json.exception...]"
// and "parse error at line 1, column 2: "); we say where ourselves.
std::string detail(const std::string& what) {
  std::string s = what;
  if (auto p = s.find("] "); s.rfind("[json.exception.", 0) == 0 && p != std::string::npos) s = s.substr(p + 2);
  if (s.rfind("parse error", 0) == 0)
    if (auto p = s.find(": "); p != std::string::npos) s = s.substr(p + 2);
  return s;
}

}  // namespace

JsonRead readJson(std::string_view text, int maxDepth) {
  JsonRead r;
  if (auto at = tooDeep(text, maxDepth)) {
    r.problem = "nested deeper than " + std::to_string(maxDepth) + " levels at " + where(text, *at);
    return r;
  }
  try {
    r.value = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts from 1 and points just past the offending character.
    r.problem = "not valid JSON at " + where(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + detail(e.what());
  } catch (const nlohmann::json::out_of_range& e) {
    // A number beyond what a double holds ("number overflow parsing '1e400'").
    std::string number;
    const std::string w = e.what();
    if (auto a = w.find('\''), b = w.rfind('\''); a != std::string::npos && b > a) number = w.substr(a + 1, b - a - 1);
    const std::size_t at = number.empty() ? std::string_view::npos : text.find(number);
    r.problem = "a number is out of range" + (number.empty() ? std::string() : " (" + number.substr(0, 40) + ")") +
                (at == std::string_view::npos ? std::string() : " at " + where(text, at));
  } catch (const nlohmann::json::exception& e) {
    r.problem = "not valid JSON: " + detail(e.what());
  }
  if (!r.ok()) r.value = nullptr;
  return r;
}

}  // namespace rt
