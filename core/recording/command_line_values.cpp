/*
 * Turns command-line text into whole numbers and screen areas. parseAreaText cuts the text at its
 * separators and passes the four pieces to parseCount, which checks characters and range; results
 * are stored after the checks have passed.
 */
#include "recording/command_line_values.h"

#include <cstdlib>

namespace vistrel {

bool parseCount(const std::string& text, int limit, int* value) {
  // Nine digits reach at most 999999999, which fits a 32-bit long, so strtol cannot overflow.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long number = std::strtol(text.c_str(), nullptr, 10);
  if (number > limit) return false;
  *value = static_cast<int>(number);
  return true;
}

bool parseAreaText(const std::string& text, int maxValue, ScreenRect* area) {
  const std::size_t times = text.find('x');
  const std::size_t firstPlus = text.find('+');
  if (times == std::string::npos || firstPlus == std::string::npos || firstPlus < times) return false;
  // A further '+' stays in the last piece, where parseCount refuses it: "800x600+10+20+5" leaves
  // "20+5".
  const std::size_t secondPlus = text.find('+', firstPlus + 1);
  if (secondPlus == std::string::npos) return false;
  int width = 0, height = 0, left = 0, top = 0;
  if (!parseCount(text.substr(0, times), maxValue, &width) ||
      !parseCount(text.substr(times + 1, firstPlus - times - 1), maxValue, &height) ||
      !parseCount(text.substr(firstPlus + 1, secondPlus - firstPlus - 1), maxValue, &left) ||
      !parseCount(text.substr(secondPlus + 1), maxValue, &top)) {
    return false;
  }
  if (width < 1 || height < 1) return false;
  *area = ScreenRect{left, top, width, height};
  return true;
}

}  // namespace vistrel
