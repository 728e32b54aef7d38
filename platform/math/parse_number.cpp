#include "platform/math/parse_number.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rt {

namespace {

bool startsWithWord(const char* p, const char* last, const char* word) {
  for (; *word; ++p, ++word)
    if (p == last || std::tolower(static_cast<unsigned char>(*p)) != *word) return false;
  return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::from_chars_result parseDouble(const char* first, const char* last, double& value) {
  // The extent of the number is found here, so strtod sees only text that
  // from_chars would take (strtod would also skip blanks, take '+', hex and
  // the locale's decimal point).
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (startsWithWord(p, last, "inf")) {
    const char* end = p + (startsWithWord(p, last, "infinity") ? 8 : 3);
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {end, std::errc()};
  }
  if (startsWithWord(p, last, "nan")) {
    const char* end = p + 3;
    // "nan(chars)" as from_chars takes it.
    if (end != last && *end == '(') {
      const char* q = end + 1;
      while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q != last && *q == ')') end = q + 1;
    }
    value = negative ? -std::nan("") : std::nan("");
    return {end, std::errc()};
  }
  const char* digits = p;
  while (p != last && digit(*p)) ++p;
  bool any = p != digits;
  if (p != last && *p == '.') {
    const char* fraction = ++p;
    while (p != last && digit(*p)) ++p;
    any = any || p != fraction;
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    const char* exponent = q;
    while (q != last && digit(*q)) ++q;
    if (q != exponent) p = q;  // a bare 'e' is not part of the number
  }
  std::string text(first, p);
  // strtod reads the C locale's '.', whatever the program's locale is.
  for (char& c : text)
    if (c == '.') c = *std::localeconv()->decimal_point;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {p, std::errc::result_out_of_range};
  value = v;
  return {p, std::errc()};
}

}  // namespace rt
