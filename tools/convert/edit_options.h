// The editing options every conversion takes on its way out: a part of the
// timeline (--from, --to), a speed (--speed), a frame-rate ceiling
// (--max-fps) and a rectangle of the frames (--crop). They are applied in
// that order.
#pragma once

#include <string>

namespace vistrel::convert {

struct CropRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct EditOptions {
  bool hasFrom = false;
  long long fromMs = 0;
  bool hasTo = false;
  long long toMs = 0;
  // Thousandths: 1000 plays at the recorded speed.
  int speedThousandths = 1000;
  // Thousandths of frames a second; 0: no ceiling.
  int maxFpsThousandths = 0;
  bool hasCrop = false;
  CropRect crop;

  bool changesTiming() const { return hasFrom || hasTo || speedThousandths != 1000 || maxFpsThousandths != 0; }
  bool any() const { return changesTiming() || hasCrop; }
};

// Speed and frame-rate limits, in thousandths.
constexpr int MinSpeedThousandths = 100;
constexpr int MaxSpeedThousandths = 10000;
constexpr int MinMaxFpsThousandths = 100;
constexpr int MaxMaxFpsThousandths = 1000000;
// Cut times above this (about 277 hours) are refused rather than risk
// overflowing the sums they take part in.
constexpr long long MaxCutMs = 1000000000LL;

enum class EditOption {
  NotOne,    // the argument is no editing option
  Taken,     // read, with its value
  Mistaken,  // an editing option with a bad or missing value; problem says why
};

// Reads argument (with the value after it, or null) into options when it is
// an editing option.
EditOption parseEditOption(const std::string& argument, const char* value, EditOptions& options, std::string& problem);

// The usage lines of the editing options.
extern const char editUsage[];

// Checks the options against the frames: a crop inside width x height, and,
// when the input's duration is known (durationMs >= 0), cut times inside it.
// False, with a sentence in problem, when they do not fit.
bool checkEditOptions(const EditOptions& options, int width, int height, long long durationMs, std::string& problem);

// Milliseconds as the converter prints them: "12.345 s".
std::string secondsText(long long ms);

}  // namespace vistrel::convert
