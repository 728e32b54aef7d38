// Reading JSON that comes from outside the program: saves, settings,
// templates, sound lists, the analytics and ad simulation files, the
// reminders. Never throws and never recurses with the input's nesting, so no
// file can crash the game; every problem comes back as one line that names
// where in the text it is. Below the scene and the store: it knows nothing
// of files or worlds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace rt {

// Deeper nesting than this is refused before parsing: the shipped templates
// nest about a dozen levels, and code that walks a document (copies, dumps,
// template building) recurses once per level.
inline constexpr int kJsonMaxDepth = 128;

struct JsonRead {
  nlohmann::json value;  // null when there is a problem
  // Empty when the text was read; otherwise what is wrong and where, for
  // example "not valid JSON at line 3, column 7: unexpected end of input" or
  // "a number is out of range (1e400) at line 1, column 19".
  std::string problem;
  bool ok() const { return problem.empty(); }
};

JsonRead readJson(std::string_view text, int maxDepth = kJsonMaxDepth);

// A JSON number as a float: empty unless it is a number that a float holds
// (finite, within the float range).
inline std::optional<float> jsonFloat(const nlohmann::json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::nullopt;
  return static_cast<float>(d);
}

// A JSON number within [lo, hi] (a double holds every JSON number readJson
// accepts): empty otherwise.
inline std::optional<double> jsonNumberIn(const nlohmann::json& v, double lo, double hi) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!(d >= lo && d <= hi)) return std::nullopt;
  return d;
}

// A JSON integer as T: empty unless it is a whole number written without a
// fraction that T holds.
template <class T>
std::optional<T> jsonInteger(const nlohmann::json& v) {
  static_assert(std::is_integral_v<T>);
  if (v.is_number_unsigned()) {
    const std::uint64_t u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    const std::int64_t i = v.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    } else {
      if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    }
    return static_cast<T>(i);
  }
  return std::nullopt;
}

// A whole number within [lo, hi] as T; a whole number written with a
// fraction (3.0, a hand edit) counts. Empty otherwise.
template <class T>
std::optional<T> jsonIntegerIn(const nlohmann::json& v, T lo, T hi) {
  std::optional<T> i = jsonInteger<T>(v);
  if (!i && v.is_number_float()) {
    const double d = v.get<double>();
    // The range first: casting a double beyond T is undefined.
    if (d >= static_cast<double>(lo) && d <= static_cast<double>(hi) && std::floor(d) == d) i = static_cast<T>(d);
  }
  if (!i || *i < lo || *i > hi) return std::nullopt;
  return i;
}

// "line L, column C" of a byte of `text` (both counted from 1, columns in
// bytes).
std::string jsonWhere(std::string_view text, std::size_t byte);

// The byte at which the value reached by `path` starts: object members by
// key, list items by their index written as a number ("0" first). Empty
// when the text has no such value. A walk over the text's tokens, without
// recursion, for a document readJson accepted.
std::optional<std::size_t> jsonLocate(std::string_view text, const std::vector<std::string>& path);

// One line about a value of a file a person wrote, naming the file, the
// line and column of the value and the field:
// "FILE: line 3, column 14: network.replyMs must be ...". The field's name
// is the path joined with dots (list items as [N]).
std::string jsonFieldProblem(const std::string& file, std::string_view text, const std::vector<std::string>& path,
                             const std::string& what);

}  // namespace rt
