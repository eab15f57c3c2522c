// Numbers and screen areas as the programs' command lines take them: whole
// values written out in digits, with nothing before or after.
#pragma once

#include <string>

#include "recording/screen_rect.h"

namespace vistrel {

// Digits only (no sign, no blanks, at most nine), within 0..limit. False for
// anything else, with *value untouched.
bool parseCount(const std::string& text, int limit, int* value);

// "WIDTHxHEIGHT+LEFT+TOP", each number read by parseCount with maxValue as
// its limit, the width and height at least 1. False for anything else, with
// *area untouched.
bool parseAreaText(const std::string& text, int maxValue, ScreenRect* area);

}  // namespace vistrel
