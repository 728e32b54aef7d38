// The portable double reader against the standard library's from_chars,
// which it stands in for where the library lacks it.
#include "platform/math/parse_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

void expectSameAsStandard(const std::string& text) {
  SCOPED_TRACE("input \"" + text + "\"");
  const char* first = text.data();
  const char* last = first + text.size();
  double ours = -7.25, theirs = -7.25;
  const auto a = rt::parseDouble(first, last, ours);
  const auto b = std::from_chars(first, last, theirs);
  EXPECT_EQ(a.ec, b.ec);
  EXPECT_EQ(a.ptr - first, b.ptr - first);
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(ours));
    EXPECT_EQ(std::signbit(ours), std::signbit(theirs));
  } else {
    EXPECT_EQ(ours, theirs);  // also when unchanged on an error
  }
}

TEST(ParseDouble, AgreesWithFromChars) {
  for (const char* text : {
           // plain numbers, signs, fractions and exponents
           "0", "-0", "42", "-3.5", "0.125", ".5", "5.", "-.5", "1e3", "1E-3", "2.5e+2", "007",
           "123456789012345678901234567890", "0.1000000000000000055511151231257827",
           // where the number stops
           "1.5s", "3 4", "1e", "1e+", "1e-x", "2.5.1", "1..2", "-", ".", "-.", "0x1A", "12abc",
           // not numbers at all
           "", " 1", "+1", "abc", "e5", "--1", "\t2",
           // infinities and not-a-numbers
           "inf", "-INF", "Infinity", "infinit", "nan", "-NaN", "nan(123)", "nan(", "nanx",
           // out of range either way
           "1e400", "-1e400", "1e-400",
       })
    expectSameAsStandard(text);
}

TEST(ParseDouble, ReadsAPointWhateverTheLocale) {
  // A program that set a locale with a decimal comma still reads "1.5".
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  double v = 0;
  const std::string text = "1.5";
  const auto r = rt::parseDouble(text.data(), text.data() + text.size(), v);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(r.ec, std::errc());
  EXPECT_EQ(v, 1.5);
}

}  // namespace
