// The command line of "vistrel record": what it asks for, read strictly (a
// script's typo is refused with a message, never half-obeyed). Portable.
#pragma once

#include <string>
#include <vector>

#include "recording/record_options.h"
#include "recording/screen_rect.h"

namespace vistrel {

// Which way to the pixels --backend asks for.
enum class BackendChoice {
  Automatic,  // Wayland's screen copy or portal when WAYLAND_DISPLAY is set, else X11
  X11,
  WlrScreencopy,
  Portal,
};

struct RecordArguments {
  ScreenRect area;        // --area WxH+X+Y
  int fps = 8;            // --fps: the frame-rate ceiling, the window's default
  int durationMs = 0;     // --duration; 0: until interrupted
  int delayMs = 0;        // --delay: a countdown before the first frame
  bool cursor = true;     // --no-cursor clears it
  bool quiet = false;     // --quiet: no progress line and no summary
  RecordOptions options;  // --title, --title-ms, --elapsed-time, --press-rings, --big-font, --repeat, --transparency,
                          // --exact-colours
  std::string output;     // OUT.gif or OUT.vrl
  BackendChoice backend = BackendChoice::Automatic;  // --backend x11|wlr|portal
  std::string outputName;                            // --output NAME: the monitor; empty: the first
};

// The limits of the options that the windows do not have; beyond them the
// value is refused. --fps, --title-ms, --duration and --repeat take the
// ranges of their fields (record_option_fields.h), as the windows do.
constexpr double MaxDelaySeconds = 3600.0;  // --delay, an hour
constexpr int MaxAreaSide = 1 << 15;        // larger than any X screen (a coordinate is 16 bits)

struct RecordParse {
  enum class Outcome { Record, Help, Error };
  Outcome outcome = Outcome::Error;
  RecordArguments arguments;
  std::string error;  // one sentence naming the argument, when Error
};

// Reads the arguments after "record". Options take their value as the next
// argument or after '=' (--fps=10); "--" ends the options, so that a file
// name may start with '-'. --help or -h anywhere answers Help.
RecordParse parseRecordArguments(const std::vector<std::string>& arguments);

// "WxH+X+Y" with W and H at least 1 and X and Y not negative, all at most
// MaxAreaSide; false for anything else.
bool parseArea(const std::string& text, ScreenRect* area);

}  // namespace vistrel
