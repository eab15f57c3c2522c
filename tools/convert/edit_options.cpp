// Reading and checking the editing options. Numbers are read digit by digit
// into thousandths, so "0.1" is exactly 100 and no floating-point rounding
// decides whether a cut lands before or after a frame.
#include "tools/convert/edit_options.h"

#include <cstdio>

#include "recording/command_line_values.h"

namespace vistrel::convert {

// Turns editing arguments into an EditOptions, then checks that against the recording.
// parseEditOption picks a parser by the argument's name. The number readers move text past what
// they consumed, and their callers demand the closing null there, so "12x" fails. Limits on a
// single value are applied while parsing, but the comparisons of --from with --to and with the
// frame size and duration wait for checkEditOptions, which therefore has to run after the last
// argument is read.
const char editUsage[] =
    "  editing, applied in this order to any input and output:\n"
    "  --from T / --to T   keep the part of the timeline between these times (seconds, as 12.5, or\n"
    "                      minutes and seconds, as 1:05.250)\n"
    "  --speed F           play F times as fast (0.1 to 10)\n"
    "  --max-fps N         no frame shorter than 1/N s: shorter ones give their time to the frame before\n"
    "  --crop WxH+X+Y      keep that rectangle of the frames\n";

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whole digits, at most maxDigits of them, into value; false for none or
// too many.
bool readDigits(const char*& text, int maxDigits, long long& value) {
  value = 0;
  int digits = 0;
  while (isDigit(*text)) {
    // Leading zeros count towards the limit too. On failure text stays in the middle of the
    // number, so a caller has to give up then.
    if (++digits > maxDigits) return false;
    value = value * 10 + (*text++ - '0');
  }
  return digits > 0;
}

// A decimal number with at most three decimals, in thousandths.
bool readThousandths(const char*& text, long long& value) {
  long long whole = 0;
  // Twelve digits keep whole * 1000 + fraction below 10^15, well inside a long long.
  if (!readDigits(text, 12, whole)) return false;
  long long fraction = 0;
  if (*text == '.') {
    ++text;
    long long scale = 1000;
    int decimals = 0;
    while (isDigit(*text)) {
      if (++decimals > 3) return false;
      scale /= 10;
      // For "1.25" scale is 100 and then 10, so fraction becomes 200 + 50 and the value 1250.
      fraction += (*text++ - '0') * scale;
    }
    // A point needs a digit after it: "5." is refused, as ".5" already was for want of whole
    // digits.
    if (decimals == 0) return false;
  }
  value = whole * 1000 + fraction;
  return true;
}

// "12", "12.5", "1:05" or "1:05.250", in milliseconds.
bool parseTime(const char* text, long long& ms) {
  if (text == nullptr) return false;
  const char* colon = text;
  while (*colon != '\0' && *colon != ':') ++colon;
  if (*colon == ':') {
    long long minutes = 0;
    // Digits that stop short of the colon, as in "1.5:00", are refused: minutes are whole.
    if (!readDigits(text, 8, minutes) || text != colon) return false;
    ++text;
    // Two digits of seconds under 60, as a clock shows them.
    if (!isDigit(text[0]) || !isDigit(text[1]) || isDigit(text[2]) || text[0] > '5') return false;
    long long seconds = 0;
    if (!readThousandths(text, seconds) || *text != '\0') return false;
    // "1:05.250" gives 1 * 60000 + 5250 = 65250.
    ms = minutes * 60000 + seconds;
  } else {
    if (!readThousandths(text, ms) || *text != '\0') return false;
  }
  // ms is already written when this refuses a time, so callers must not use it after false.
  return ms <= MaxCutMs;
}

// thousandths changes only on success, so a refused value leaves the option as it was. Both limits
// are ints, which makes the narrowing cast lossless.
bool parseDecimal(const char* text, long long minimum, long long maximum, int& thousandths) {
  if (text == nullptr) return false;
  long long value = 0;
  if (!readThousandths(text, value) || *text != '\0' || value < minimum || value > maximum) return false;
  thousandths = static_cast<int>(value);
  return true;
}

// WIDTHxHEIGHT+X+Y, each at most 65535.
bool parseCrop(const char* text, CropRect& crop) {
  // Only the form and the 65535 limit are settled here; checkEditOptions compares the rectangle
  // with the frames.
  ScreenRect area;
  if (text == nullptr || !parseAreaText(text, 65535, &area)) return false;
  crop = CropRect{area.left, area.top, area.width, area.height};
  return true;
}

}  // namespace

// A missing value arrives as null, which the parsers refuse, so it ends as Mistaken. An option
// given twice keeps its last value.
EditOption parseEditOption(const std::string& argument, const char* value, EditOptions& options, std::string& problem) {
  if (argument == "--from" || argument == "--to") {
    long long ms = 0;
    if (!parseTime(value, ms)) {
      problem = argument +
                " needs a time in seconds (12.5) or minutes and seconds (1:05.250), "
                "to the millisecond at most";
      return EditOption::Mistaken;
    }
    if (argument == "--from") {
      // The flag tells a given time of 0 from no time at all.
      options.hasFrom = true;
      options.fromMs = ms;
    } else {
      options.hasTo = true;
      options.toMs = ms;
    }
    return EditOption::Taken;
  }
  if (argument == "--speed") {
    if (!parseDecimal(value, MinSpeedThousandths, MaxSpeedThousandths, options.speedThousandths)) {
      problem = "--speed needs a factor from 0.1 to 10, with at most three decimals";
      return EditOption::Mistaken;
    }
    return EditOption::Taken;
  }
  if (argument == "--max-fps") {
    if (!parseDecimal(value, MinMaxFpsThousandths, MaxMaxFpsThousandths, options.maxFpsThousandths)) {
      problem = "--max-fps needs frames a second from 0.1 to 1000, with at most three decimals";
      return EditOption::Mistaken;
    }
    return EditOption::Taken;
  }
  if (argument == "--crop") {
    if (!parseCrop(value, options.crop)) {
      problem = "--crop needs WIDTHxHEIGHT+X+Y, as 320x200+16+8";
      return EditOption::Mistaken;
    }
    options.hasCrop = true;
    return EditOption::Taken;
  }
  return EditOption::NotOne;
}

std::string secondsText(long long ms) {
  char text[40];
  // The sign is printed apart because -500 / 1000 is 0 and would lose it: -500 gives "-0.500 s".
  std::snprintf(text, sizeof text, "%s%lld.%03lld s", ms < 0 ? "-" : "", (ms < 0 ? -ms : ms) / 1000,
                (ms < 0 ? -ms : ms) % 1000);
  return text;
}

bool checkEditOptions(const EditOptions& options, int width, int height, long long durationMs, std::string& problem) {
  if (options.hasCrop) {
    const CropRect& crop = options.crop;
    // A crop may touch the edge: x 320 with width 320 fits 640. Widening first keeps the sum from
    // overflowing int.
    if (static_cast<long long>(crop.x) + crop.width > width || static_cast<long long>(crop.y) + crop.height > height) {
      problem = "--crop " + std::to_string(crop.width) + "x" + std::to_string(crop.height) + "+" +
                std::to_string(crop.x) + "+" + std::to_string(crop.y) + " reaches outside the frames of " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels";
      return false;
    }
  }
  if (options.hasFrom && options.hasTo && options.toMs <= options.fromMs) {
    problem = "--to (" + secondsText(options.toMs) + ") must come after --from (" + secondsText(options.fromMs) + ")";
    return false;
  }
  // Reached with 0 only when --from is absent, since the check above catches the rest.
  if (options.hasTo && options.toMs == 0) {
    problem = "--to 0 keeps nothing";
    return false;
  }
  // With an unknown duration (negative) the cut times pass here, and a misfit can show only once
  // the input has been read.
  if (durationMs >= 0) {
    // --from 0 cuts nothing, so it is accepted even for a recording of duration 0.
    if (options.hasFrom && options.fromMs >= durationMs && options.fromMs > 0) {
      problem = "--from " + secondsText(options.fromMs) + " is not before the end of the recording, at " +
                secondsText(durationMs);
      return false;
    }
    // --to may equal the duration, while --from may not, as nothing would remain after it.
    if (options.hasTo && options.toMs > durationMs) {
      problem =
          "--to " + secondsText(options.toMs) + " lies past the end of the recording, at " + secondsText(durationMs);
      return false;
    }
  }
  return true;
}

}  // namespace vistrel::convert
