// Reading and writing the "wnd_r" setting.
#include "recording/window_placement.h"

#include <algorithm>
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
  // The sign is consumed even when no digit follows, so a lone "-" reads as 0.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // One past the largest int, 2147483648, which is the magnitude of the smallest: "-2147483648" is
  // therefore read exactly, while the same digits without the sign are held to 2147483647.
  constexpr long long Limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Digits past the limit are still consumed but no longer added, so value cannot overflow
    // however many there are. "99999999999" stops growing at 9999999999 and is then held to the
    // limit.
    if (value < Limit) value = value * 10 + (text[at] - '0');
  }
  if (value > Limit) value = Limit;
  if (negative) return static_cast<int>(-value);
  return value >= Limit ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

// Window edges as read may lie anywhere in int, so their differences are
// taken in long long.
long long span(int from, int to) { return static_cast<long long>(to) - from; }

// Half the range of int: every edge of a window no larger stays within int
// however large the typed size is.
constexpr long long Largest = std::numeric_limits<int>::max() / 2;

}  // namespace

bool barGrabbable(const WindowPlacement& window, const WindowPlacement& screen, int barHeight) {
  // The bar is at least one pixel and no taller than the window. The inner max keeps the clamp's
  // bounds in order when bottom is not below top.
  const long long bar = std::clamp<long long>(barHeight, 1, std::max<long long>(span(window.top, window.bottom), 1));
  const long long barTop = static_cast<long long>(window.bottom) - bar;
  // The overlap of two intervals: the nearer right edge less the farther left edge. It turns
  // negative when the window lies wholly to one side of the screen.
  const long long visibleWidth =
      std::min<long long>(window.right, screen.right) - std::max<long long>(window.left, screen.left);
  const long long visibleHeight =
      std::min<long long>(window.bottom, screen.bottom) - std::max<long long>(barTop, screen.top);
  // A window narrower than the minimum must show its whole width instead. Half the bar is rounded
  // up: a bar of 25 pixels needs 13 rows on the screen, and one of 1 pixel needs that pixel.
  return visibleWidth >= std::min<long long>(MinimumGrabbableBarWidth, span(window.left, window.right)) &&
         visibleHeight >= (bar + 1) / 2;
}

WindowPlacement placeOnScreen(const WindowPlacement& window, const WindowPlacement& screen, int barHeight) {
  const long long screenWidth = span(screen.left, screen.right);
  const long long screenHeight = span(screen.top, screen.bottom);
  // Leaving early for a screen without pixels also guards the clamps below, whose upper bounds
  // would otherwise fall under their lower ones.
  if (screenWidth <= 0 || screenHeight <= 0 || barGrabbable(window, screen, barHeight)) return window;
  // The size is settled before the position: with width no more than the screen's, screen.right -
  // width cannot lie left of screen.left, as the clamp of left requires.
  const long long width = std::clamp<long long>(span(window.left, window.right), 0, screenWidth);
  const long long height = std::clamp<long long>(span(window.top, window.bottom), 0, screenHeight);
  // On a screen from 0 to 1920, a window from 2000 to 2600 keeps its width of 600 and gets left =
  // 1320, so its right edge meets the screen's at 1920.
  const long long left = std::clamp<long long>(window.left, screen.left, screen.right - width);
  const long long top = std::clamp<long long>(window.top, screen.top, screen.bottom - height);
  return WindowPlacement{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                         static_cast<int>(top + height)};
}

WindowPlacement placeTypedSize(const WindowPlacement& window, long long addedWidth, long long addedHeight,
                               const WindowPlacement& screen, int minimumWidth, int minimumHeight) {
  const long long screenWidth = span(screen.left, screen.right);
  const long long screenHeight = span(screen.top, screen.bottom);
  const bool onScreen = screenWidth > 0 && screenHeight > 0;
  // Works out one side for both directions. Both terms are held to Largest before they are added,
  // so the sum cannot overflow. Where the screen is smaller than the minimum, the minimum wins,
  // which also keeps the clamp's bounds in order. With 640 present, 200 added, a minimum of 300
  // and a screen of 800, the 840 wanted becomes 800.
  const auto side = [](long long present, long long added, long long minimum, long long largest) {
    const long long wanted = std::clamp<long long>(present, -Largest, Largest) + std::clamp(added, -Largest, Largest);
    return std::clamp<long long>(wanted, minimum, std::max(minimum, largest));
  };
  // The minimum is raised to 1 so that the window always keeps a pixel, even when the caller gives
  // 0 or less.
  const long long width =
      side(span(window.left, window.right), addedWidth, std::max(minimumWidth, 1), onScreen ? screenWidth : Largest);
  const long long height =
      side(span(window.top, window.bottom), addedHeight, std::max(minimumHeight, 1), onScreen ? screenHeight : Largest);
  // Held so that adding a size of up to Largest still fits int: 1073741823 twice is 2147483646.
  long long left = std::clamp<long long>(window.left, -Largest, Largest);
  long long top = std::clamp<long long>(window.top, -Largest, Largest);
  if (onScreen) {
    // A screen narrower than the minimum keeps the window at its left edge.
    left = std::max<long long>(std::min<long long>(left, screen.right - width), screen.left);
    // min first and max last, rather than std::clamp, whose bounds would be out of order when
    // height exceeds the screen's. The top edge then has the last word.
    top = std::max<long long>(std::min<long long>(top, screen.bottom - height), screen.top);
  }
  return WindowPlacement{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                         static_cast<int>(top + height)};
}

bool parseWindowPlacement(const std::string& text, WindowPlacement* placement) {
  int numbers[4] = {};
  std::size_t at = 0;
  // The loop ends only through the break at the fourth number, after which nothing needs skipping.
  for (int index = 0;; ++index) {
    const std::size_t start = at;
    numbers[index] = readNumber(text, at);
    if (index == 3) {
      // Back to where the fourth number's text starts, so that the check below can tell a missing
      // number from one that reads as 0.
      at = start;
      break;
    }
    // Whatever clings to a number is passed over up to the next space: "10,20 30 40 50" gives 10,
    // 30, 40 and 50.
    at = text.find(' ', at);
    // With no space left, at rests on the end of the text. The remaining numbers then read as 0
    // and the text is refused below.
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
  // Four ints of at most 11 characters, three spaces and the terminator need 48 bytes, so the text
  // is never cut.
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", placement.left, placement.top, placement.right, placement.bottom);
  return text;
}

}  // namespace vistrel
