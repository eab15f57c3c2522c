// Reading the numbers of the main window's and the insert dialog's boxes.
#include "recording/box_reading.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vistrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(const std::string& text, std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; }

std::size_t skipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
}

// The longest start of text that is a decimal number. strtod alone would
// also take hexadecimal numbers, "inf" and "nan".
std::string decimalPrefix(const std::string& text) {
  std::size_t at = skipBlanks(text, 0);
  const std::size_t start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  // Set by a digit on either side of the point, so "5." and ".5" count as numbers, while "-" or
  // "." alone gives an empty string, which strtod turns into 0.
  bool digits = false;
  for (; isDigit(text, at); ++at) digits = true;
  if (at < text.size() && text[at] == '.') {
    ++at;
    for (; isDigit(text, at); ++at) digits = true;
  }
  if (!digits) return std::string();
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    // Looks ahead without moving at, so an exponent mark with no digit after it is left out: "2e+"
    // yields "2".
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (isDigit(text, exponent)) {
      at = exponent;
      while (isDigit(text, at)) ++at;
    }
  }
  return text.substr(start, at - start);
}

}  // namespace

bool readUnsignedBox(const std::string& text, int* value) {
  std::size_t at = skipBlanks(text, 0);
  if (at < text.size() && text[at] == '+') ++at;
  if (!isDigit(text, at)) return false;
  constexpr int Largest = std::numeric_limits<int>::max();
  int number = 0;
  for (; isDigit(text, at); ++at) {
    const int digit = text[at] - '0';
    // Tested before multiplying, so the int never overflows. With a 32-bit int, 214748364 followed
    // by 7 still fits as 2147483647; followed by 8 it exceeds the bound of 214748363 and becomes
    // Largest, where further digits keep it.
    number = number > (Largest - digit) / 10 ? Largest : number * 10 + digit;
  }
  *value = number;
  return true;
}

bool frameRateFromBox(const std::string& text, int* maxfps) {
  int value = 0;
  if (!readUnsignedBox(text, &value) || value == 0) return false;
  *maxfps = value;
  return true;
}

int captureDimensionFromBox(const std::string& text, int minimum, int current) {
  int value = 0;
  if (!readUnsignedBox(text, &value) || value < minimum) return current;
  return value;
}

double readDecimalBox(const std::string& text) { return std::strtod(decimalPrefix(text).c_str(), nullptr); }

int millisecondsFromBox(const std::string& text) {
  const double product = readDecimalBox(text) * 1000.0;
  const double nearest = std::round(product);
  // The tolerance grows with the value, about 0.0023 at 2300, and is at least 1e-6 near zero.
  // "1.2345" gives 1234.5, far outside it, and truncates to 1234.
  const double whole =
      std::fabs(product - nearest) < 1e-6 * std::fmax(1.0, std::fabs(nearest)) ? nearest : std::trunc(product);
  // The limits are applied while the value is still a double, since converting one outside int's
  // range is undefined. An infinite product, as from "1e999", fails the tolerance test because
  // infinity minus infinity is NaN, passes through trunc and ends here.
  if (whole >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (whole <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(whole);
}

double alphaFromBox(const std::string& text) { return std::fmin(readDecimalBox(text), 1.0); }

}  // namespace vistrel
