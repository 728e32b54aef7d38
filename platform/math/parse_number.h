// std::from_chars for doubles, also where the standard library has it only
// for integers (libc++ before 17, as in the web build's toolchain).
#pragma once

#include <charconv>
#include <version>

namespace rt {

// The same contract as std::from_chars(first, last, value) in the general
// format: an optional '-', then a decimal number with optional fraction and
// exponent, or "inf", "infinity" or "nan" in any case; no leading blanks,
// no '+', no hexadecimal. On success `ptr` is just past the number; on
// std::errc::invalid_argument `ptr` is `first` and `value` is unchanged; on
// std::errc::result_out_of_range `ptr` is past the number and `value` is
// unchanged.
std::from_chars_result parseDouble(const char* first, const char* last, double& value);

inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return parseDouble(first, last, value);
#endif
}

}  // namespace rt
