// Reading the numbers of the main window's boxes.
#include "recording/box_reading.h"

#include <limits>

#include "recording/record_option_fields.h"

namespace vistrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(const std::string& text, std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; }

std::size_t skipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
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
    // The test comes before the multiplication so that the int cannot overflow: for digit 8,
    // (2147483647 - 8) / 10 is 214748363, so 214748364 becomes Largest, and each further digit
    // keeps it there.
    number = number > (Largest - digit) / 10 ? Largest : number * 10 + digit;
  }
  *value = number;
  return true;
}

bool frameRateFromBox(const std::string& text, int* maxfps) {
  int value = 0;
  // Reads into a local because readUnsignedBox has already stored the number by the time the range
  // test can reject it.
  if (!readUnsignedBox(text, &value) || value < MaxFpsField.minimum || value > MaxFpsField.maximum) return false;
  *maxfps = value;
  return true;
}

int captureDimensionFromBox(const std::string& text, int minimum, int current) {
  int value = 0;
  // There is no upper limit here, and text after the digits is ignored, so "640px" gives 640 when
  // minimum allows it.
  if (!readUnsignedBox(text, &value) || value < minimum) return current;
  return value;
}

}  // namespace vistrel
