// Reading JSON that comes from outside the program: saves, settings,
// templates, sound lists. Never throws and never recurses with the input's
// nesting, so no file can crash the game; every problem comes back as one
// line that names where in the text it is.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace rt
