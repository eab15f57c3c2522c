// Reading and writing the "wnd_r" setting.
#include "recording/window_placement.h"

#include <cstdio>
#include <limits>

namespace vistrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The decimal number at text[at...]: blanks, an optional sign, digits. A
// number beyond int is held at int's limit instead of overflowing. at moves
// past what was read.
int readNumber(const std::string& text, std::size_t& at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  constexpr long long Limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value < Limit) value = value * 10 + (text[at] - '0');
  }
  if (value > Limit) value = Limit;
  if (negative) return static_cast<int>(-value);
  return value >= Limit ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

}  // namespace

bool parseWindowPlacement(const std::string& text, WindowPlacement* placement) {
  int numbers[4] = {};
  std::size_t at = 0;
  for (int index = 0;; ++index) {
    const std::size_t start = at;
    numbers[index] = readNumber(text, at);
    if (index == 3) {
      at = start;
      break;
    }
    at = text.find(' ', at);
    if (at == std::string::npos) at = text.size();
    while (at < text.size() && text[at] == ' ') ++at;
  }
  // "at" is where the fourth number began.
  const WindowPlacement read = {numbers[0], numbers[1], numbers[2], numbers[3]};
  if (at >= text.size() || read.left >= read.right || read.top == read.bottom) return false;
  *placement = read;
  return true;
}

std::string formatWindowPlacement(const WindowPlacement& placement) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", placement.left, placement.top, placement.right, placement.bottom);
  return text;
}

}  // namespace vistrel
