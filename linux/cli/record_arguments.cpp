// parseRecordArguments: each option by name, each value checked whole (no
// trailing letters, no signs where none belong, no NaN), and the checks that
// need the whole line (one output file, options that only GIF knows) last.
#include "linux/cli/record_arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "recording/command_line_values.h"
#include "recording/record_option_fields.h"
#include "recording/recording_files.h"
#include "recording/window_texts.h"

namespace vistrel {

namespace {

// Seconds as a plain decimal (digits with at most one point, no sign, no
// exponent), within 0..limit, in whole milliseconds rounded to the nearest.
bool parseSeconds(const std::string& text, double limit, int* milliseconds) {
  // Needed because the loop alone would pass "" and ".", which hold no digit; ".5" and "5." are
  // both accepted.
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  // strtod sets errno on a range error but never clears it, so a value left by an earlier call
  // would refuse good input.
  errno = 0;
  const double seconds = std::strtod(text.c_str(), nullptr);
  // The limit is tested before the conversion to int, so a huge number is refused rather than
  // overflowing the cast. "2.5" becomes 2500, and "0.0004" rounds to 0.
  if (errno != 0 || !(seconds >= 0) || seconds > limit) return false;
  *milliseconds = static_cast<int>(std::llround(seconds * 1000.0));
  return true;
}

// A whole number in digits within the field's range, in the field's units.
bool parseCountIn(const NumberField& field, const std::string& text, int* value) {
  int number = 0;
  // parseCount is given the upper bound alone, so the lower one is tested here. *value keeps its
  // old content when the text is refused.
  if (!parseCount(text, field.maximum, &number) || number < field.minimum) return false;
  *value = number;
  return true;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool parseArea(const std::string& text, ScreenRect* area) { return parseAreaText(text, MaxAreaSide, area); }

// Works in three passes: a search for help, a loop that reads options and collects file names,
// then checks that depend on several arguments together. The first fault found ends the parse, so
// its message is the one reported.
RecordParse parseRecordArguments(const std::vector<std::string>& arguments) {
  RecordParse parse;
  RecordArguments& out = parse.arguments;
  // Returns a copy of parse, so that a refusal is a single return statement. Arguments read before
  // the fault stay in it, so callers must look at outcome before using them.
  auto fail = [&parse](std::string message) {
    parse.outcome = RecordParse::Outcome::Error;
    parse.error = std::move(message);
    return parse;
  };
  bool haveArea = false;
  bool haveTitleMs = false;
  bool optionsEnded = false;
  std::string gifOnlyOption;     // the first option given that only GIF output knows
  std::string streamOnlyOption;  // the same for .vrl output
  std::vector<std::string> files;

  // Help is answered before anything else is read, so that a faulty line
  // asking for it still gets it.
  for (const std::string& argument : arguments) {
    // Anything after "--" is a file name, even "--help". This search does not know which arguments
    // are values, so "--title -h" answers Help while "--title=-h" does not.
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      parse.outcome = RecordParse::Outcome::Help;
      return parse;
    }
  }

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" are taken as file names; being shorter than two characters,
    // they cannot name an option.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::string value;
    bool inlineValue = false;
    // Splits at the first '=', so "--title=a=b" gives the value "a=b". "--fps=" gives an empty
    // value and does not take the next argument instead.
    const std::size_t equals = argument.find('=');
    if (equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      inlineValue = true;
    }

    // Flags take no value.
    bool* flag = nullptr;
    std::uint32_t prefsBit = 0;
    // Kept apart from the flags below because it clears its field, while they set theirs.
    if (name == "--no-cursor") {
      if (inlineValue) return fail("--no-cursor takes no value.");
      out.cursor = false;
      continue;
    }
    if (name == "--quiet") flag = &out.quiet;
    if (name == "--elapsed-time") prefsBit = RecordPrefs::ElapsedTime;
    if (name == "--press-rings") prefsBit = RecordPrefs::MousePress;
    if (name == "--big-font") prefsBit = RecordPrefs::BigFont;
    if (name == "--transparency") prefsBit = RecordPrefs::GifTransparency;
    if (name == "--exact-colours") prefsBit = RecordPrefs::ExactColours;
    if (flag != nullptr || prefsBit != 0) {
      if (inlineValue) return fail(name + " takes no value.");
      if (flag != nullptr) *flag = true;
      // For --quiet prefsBit is 0, so this leaves the preferences as they were.
      out.options.prefs |= prefsBit;
      if (prefsBit == RecordPrefs::GifTransparency && gifOnlyOption.empty()) gifOnlyOption = name;
      if (prefsBit == RecordPrefs::ExactColours) streamOnlyOption = name;
      continue;
    }

    static const char* const valued[] = {"--area",     "--fps",    "--duration", "--delay", "--title",
                                         "--title-ms", "--repeat", "--backend",  "--output"};
    bool known = false;
    for (const char* option : valued) known = known || name == option;
    // Tested before a value is fetched, so a misspelt option at the end of the line is called
    // unknown rather than said to need a value.
    if (!known) return fail("unknown option " + quoted(name) + ".");
    if (!inlineValue) {
      if (i + 1 >= arguments.size()) return fail(name + " needs a value.");
      // Takes the next argument whatever it looks like and steps over it: "--title --quiet" sets
      // the title "--quiet" and does not silence anything.
      value = arguments[++i];
    }

    // A repeated option overwrites the value read before, so the last one given holds.
    if (name == "--area") {
      if (!parseArea(value, &out.area)) {
        return fail("--area takes WIDTHxHEIGHT+LEFT+TOP (as 640x480+0+0), not " + quoted(value) + ".");
      }
      haveArea = true;
    } else if (name == "--fps") {
      if (!parseCountIn(MaxFpsField, value, &out.fps)) {
        return fail("--fps takes " + numberRangeText(MaxFpsField) + ", not " + quoted(value) + ".");
      }
    } else if (name == "--duration") {
      // The field counts milliseconds while the option is in seconds, hence the division. The
      // minimum is compared after rounding, in milliseconds again.
      const double longest = StopAfterField.maximum / 1000.0;
      if (!parseSeconds(value, longest, &out.durationMs) || out.durationMs < StopAfterField.minimum) {
        return fail("--duration takes " + numberRangeText(StopAfterField) + " (as 5 or 2.5), not " + quoted(value) +
                    ".");
      }
    } else if (name == "--delay") {
      if (!parseSeconds(value, MaxDelaySeconds, &out.delayMs)) {
        return fail("--delay takes seconds (as 3 or 0.5), up to an hour, not " + quoted(value) + ".");
      }
    } else if (name == "--title") {
      // size() counts bytes, so in UTF-8 an accented letter uses up more than one. An empty title
      // passes and still turns the title frame on.
      if (value.size() > RecordOptions::MaxTitleBytes) {
        return fail("--title is longer than " + std::to_string(RecordOptions::MaxTitleBytes) + " bytes.");
      }
      out.options.title = value;
      out.options.prefs |= RecordPrefs::TitleFrame;
    } else if (name == "--title-ms") {
      if (!parseCountIn(TitleDurationField, value, &out.options.titlems)) {
        return fail("--title-ms takes milliseconds from " + std::to_string(TitleDurationField.minimum) + " to " +
                    std::to_string(TitleDurationField.maximum) + ", not " + quoted(value) + ".");
      }
      // Only noted here, since --title may still follow; the check comes after the loop, so either
      // order works.
      haveTitleMs = true;
    } else if (name == "--backend") {
      if (value == "x11") {
        out.backend = BackendChoice::X11;
      } else if (value == "wlr") {
        out.backend = BackendChoice::WlrScreencopy;
      } else if (value == "portal") {
        out.backend = BackendChoice::Portal;
      } else if (value == "auto") {
        out.backend = BackendChoice::Automatic;
      } else {
        return fail("--backend takes x11, wlr, portal or auto, not " + quoted(value) + ".");
      }
    } else if (name == "--output") {
      if (value.empty()) return fail("--output needs the name of a monitor (as HDMI-A-1).");
      out.outputName = value;
    } else if (name == "--repeat") {
      if (gifOnlyOption.empty()) gifOnlyOption = name;
      if (!parseCountIn(GifRepeatCountField, value, &out.options.gifloopcnt)) {
        return fail("--repeat takes " + numberRangeText(GifRepeatCountField) + ", not " + quoted(value) + ".");
      }
    }
  }

  // From here on the order of the options no longer matters. The file name is settled first
  // because the GIF-only and .vrl-only checks depend on its ending.
  if (files.empty()) return fail("name the file to record into (OUT.gif or OUT.vrl).");
  if (files.size() > 1) return fail("one output file only; " + quoted(files[1]) + " is one too many.");
  out.output = files.front();
  if (!haveArea) return fail("--area is missing (as --area 640x480+0+0).");
  const OutputKind kind = outputKindFor(out.output);
  if (kind == OutputKind::None) return fail(quoted(out.output) + " ends neither in .gif nor in .vrl.");
  if (haveTitleMs && (out.options.prefs & RecordPrefs::TitleFrame) == 0) return fail("--title-ms needs --title.");
  if (kind != OutputKind::Gif && !gifOnlyOption.empty()) return fail(gifOnlyOption + " applies to GIF files only.");
  if (kind != OutputKind::Stream && !streamOnlyOption.empty()) {
    return fail(streamOnlyOption + " applies to .vrl files only.");
  }
  // 0 means that no duration was given, and the run then gets no automatic stop. With "--duration
  // 2.5", stopafter becomes 2500.
  if (out.durationMs > 0) {
    out.options.prefs |= RecordPrefs::AutoStop;
    out.options.stopafter = out.durationMs;
  }
  // The outcome starts as Error, so a line counts as recordable only once every check above has
  // passed.
  parse.outcome = RecordParse::Outcome::Record;
  return parse;
}

}  // namespace vistrel
