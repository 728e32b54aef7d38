#include "platform/json/json_read.h"

#include <algorithm>

namespace rt {

std::string jsonWhere(std::string_view text, std::size_t byte) {
  if (byte > text.size()) byte = text.size();
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < byte; ++i) {
    if (text[i] == '\n') ++line, column = 1;
    else ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace {

std::string where(std::string_view text, std::size_t byte) { return jsonWhere(text, byte); }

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

namespace {

// The end (one past the closing quote) of the string that starts at `at`.
std::size_t stringEnd(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  return std::min(text.size(), i + 1);
}

// A key's text: as written, or decoded when it holds escapes.
std::string keyText(std::string_view token) {
  if (token.find('\\') == std::string_view::npos) return std::string(token.substr(1, token.size() - 2));
  JsonRead r = readJson(token, 1);
  return r.ok() && r.value.is_string() ? r.value.get<std::string>() : std::string();
}

}  // namespace

std::optional<std::size_t> jsonLocate(std::string_view text, const std::vector<std::string>& path) {
  struct Level {
    bool object;
    std::string key;     // objects: the member being read
    std::size_t index;   // lists: the item being read
    bool wantKey;        // objects: the next string is a key
  };
  std::vector<Level> levels;
  auto here = [&] {
    if (levels.size() != path.size()) return false;
    for (std::size_t k = 0; k < levels.size(); ++k)
      if ((levels[k].object ? levels[k].key : std::to_string(levels[k].index)) != path[k]) return false;
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':') {
      ++i;
    } else if (c == ',') {
      if (!levels.empty()) {
        if (levels.back().object) levels.back().wantKey = true;
        else ++levels.back().index;
      }
      ++i;
    } else if (c == '}' || c == ']') {
      if (!levels.empty()) levels.pop_back();
      ++i;
    } else if (c == '"' && !levels.empty() && levels.back().object && levels.back().wantKey) {
      const std::size_t end = stringEnd(text, i);
      levels.back().key = keyText(text.substr(i, end - i));
      levels.back().wantKey = false;
      i = end;
    } else {
      // A value starts here.
      if (here()) return i;
      if (c == '{' || c == '[') {
        levels.push_back({c == '{', std::string(), 0, c == '{'});
        ++i;
      } else if (c == '"') {
        i = stringEnd(text, i);
      } else {
        while (i < text.size() && std::string_view(",]} \t\n\r").find(text[i]) == std::string_view::npos) ++i;
      }
    }
  }
  return std::nullopt;
}

std::string jsonFieldProblem(const std::string& file, std::string_view text, const std::vector<std::string>& path,
                             const std::string& what) {
  std::string field;
  for (const std::string& p : path) {
    const bool index = !p.empty() && p.find_first_not_of("0123456789") == std::string::npos;
    field += index ? "[" + p + "]" : (field.empty() ? "" : ".") + p;
  }
  // A field that is missing is placed at the object that lacks it.
  std::string line = file + ": ";
  for (std::vector<std::string> at = path;; at.pop_back()) {
    if (auto byte = jsonLocate(text, at)) {
      line += jsonWhere(text, *byte) + ": ";
      break;
    }
    if (at.empty()) break;
  }
  return line + field + " " + what;
}

}  // namespace rt
