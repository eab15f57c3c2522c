// --max-size: what a conversion gives up, in a fixed order, to fit a size.
// The candidates form a ladder from the settings asked for down to the
// smallest output the converter makes; each is tried by converting, and
// the best one that fits is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel::convert {

// One rung: what the output is converted with.
struct SizeSettings {
  int maxFpsThousandths = 0;  // 0: the editing options' own
  int scalePercent = 100;
  bool transparency = false;
  int colours = 256;  // GIF
  int quality = 0;    // WebM
};

// For people: "at most 10 fps, 80 % of the size, transparency, 64 colours".
std::string describeSettings(const SizeSettings& settings, bool webm);

// "10M", "512K", "1.5M", "2G" or a number of bytes; K, M and G are powers of
// 1000, so that a limit in powers of 1024 is met too. False when it is no
// size, or under 1 K.
bool parseByteSize(const char* text, std::uint64_t& bytes);

// "9.87 MB", "512 KB", "900 bytes".
std::string bytesText(std::uint64_t bytes);

// The GIF ladder from start (the options given): the frame rate down to
// 10 a second, then the size down to half, then transparency, then fewer
// colours down to 16, then the size down to a tenth.
std::vector<SizeSettings> gifLadder(const SizeSettings& start);
// The WebM ladder: the quality level from start's up to the lowest, 63.
std::vector<SizeSettings> webmLadder(const SizeSettings& start);

// Converts with the settings and answers the output's size; false when the
// conversion failed (it has said why).
using SizeTrial = std::function<bool(const SizeSettings&, std::uint64_t& bytes)>;

struct SizeChoice {
  bool failed = false;  // a trial failed
  bool fits = false;    // chosen fits the budget
  SizeSettings chosen;  // the best that fits, else the smallest
  std::uint64_t bytes = 0;
  bool lastTried = false;  // the last trial was chosen: its output is the one
  int trials = 0;
};

// The first rung of ladder that fits budget, on the rule that sizes fall
// along the ladder. With refineByScale, where a coarse step fell more than
// a tenth under the budget, the rung before it is tried again at sizes in
// steps of 1 %, so that the output comes as close under the budget as it
// can.
SizeChoice chooseSize(const std::vector<SizeSettings>& ladder, std::uint64_t budget, const SizeTrial& trial,
                      bool refineByScale);

}  // namespace vistrel::convert
