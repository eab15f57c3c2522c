// parseRecordArguments: what each option sets, and a table of the lines it
// refuses with the message that names the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/cli/help_text.h"
#include "linux/cli/record_arguments.h"
#include "recording/record_option_fields.h"

namespace vistrel {
namespace {

using Arguments = std::vector<std::string>;

// Lets a test write its line as a braced list. The list starts with the first real argument; the
// program's name is not part of it.
RecordParse parse(const Arguments& arguments) { return parseRecordArguments(arguments); }

TEST(RecordArguments, TheSmallestLineTakesTheDefaults) {
  const RecordParse result = parse({"--area", "640x480+10+20", "out.gif"});
  ASSERT_EQ(result.outcome, RecordParse::Outcome::Record) << result.error;
  const RecordArguments& a = result.arguments;
  // The size comes first and the position second, so 640x480+10+20 puts 10 in left and 20 in top.
  EXPECT_EQ(a.area.left, 10);
  EXPECT_EQ(a.area.top, 20);
  EXPECT_EQ(a.area.width, 640);
  EXPECT_EQ(a.area.height, 480);
  EXPECT_EQ(a.fps, 8);
  // Here 0 can only mean that the option was not given, since "--duration 0" is refused.
  EXPECT_EQ(a.durationMs, 0);
  EXPECT_EQ(a.delayMs, 0);
  EXPECT_TRUE(a.cursor);
  EXPECT_FALSE(a.quiet);
  EXPECT_EQ(a.options.prefs, 0u);
  // The title's duration has its default even without a title, although giving --title-ms without
  // --title is an error.
  EXPECT_EQ(a.options.titlems, RecordOptions::DefaultTitleMs);
  EXPECT_EQ(a.output, "out.gif");
}

TEST(RecordArguments, EveryOptionReachesItsSetting) {
  // The line mixes "--name=value" with "--name value" and puts the area near the end, so neither
  // the form nor the order may matter. The upper-case ending must still count as GIF, or --repeat
  // and --transparency would be refused.
  const RecordParse result = parse({"--fps=15", "--duration", "2.5", "--delay", "0.25", "--no-cursor", "--title",
                                    "Hello there", "--title-ms", "900", "--elapsed-time", "--press-rings", "--big-font",
                                    "--repeat", "3", "--transparency", "--quiet", "--area=320x200+0+0", "clip.GIF"});
  ASSERT_EQ(result.outcome, RecordParse::Outcome::Record) << result.error;
  const RecordArguments& a = result.arguments;
  EXPECT_EQ(a.fps, 15);
  EXPECT_EQ(a.durationMs, 2500);
  EXPECT_EQ(a.delayMs, 250);
  EXPECT_FALSE(a.cursor);
  EXPECT_TRUE(a.quiet);
  EXPECT_EQ(a.options.title, "Hello there");
  EXPECT_EQ(a.options.titlems, 900);
  EXPECT_EQ(a.options.gifloopcnt, 3);
  // One option sets three things: --duration 2.5 gives 2500 in durationMs and in stopafter, and
  // adds AutoStop to the prefs.
  EXPECT_EQ(a.options.stopafter, 2500);
  // Compared as a whole, so a stray bit fails too. --repeat, --quiet and --no-cursor are on the
  // line but add none; they show in fields of their own.
  EXPECT_EQ(a.options.prefs, RecordPrefs::TitleFrame | RecordPrefs::ElapsedTime | RecordPrefs::MousePress |
                                 RecordPrefs::BigFont | RecordPrefs::GifTransparency | RecordPrefs::AutoStop);
  EXPECT_EQ(a.output, "clip.GIF");
}

TEST(RecordArguments, TheBackendAndTheOutputAreNamed) {
  const struct {
    const char* backend;
    BackendChoice choice;
  } cases[] = {{"x11", BackendChoice::X11},
               {"wlr", BackendChoice::WlrScreencopy},
               {"portal", BackendChoice::Portal},
               {"auto", BackendChoice::Automatic}};
  for (const auto& c : cases) {
    // The output name is taken alongside each of the four backends; the parser does not object to
    // any of these pairs.
    const RecordParse result = parse({"--backend", c.backend, "--output=HEADLESS-2", "--area", "1x1+0+0", "a.gif"});
    ASSERT_EQ(result.outcome, RecordParse::Outcome::Record) << c.backend << ": " << result.error;
    EXPECT_EQ(result.arguments.backend, c.choice) << c.backend;
    EXPECT_EQ(result.arguments.outputName, "HEADLESS-2");
  }
  // Leaving the option out must mean the same as naming "auto".
  EXPECT_EQ(parse({"--area", "1x1+0+0", "a.gif"}).arguments.backend, BackendChoice::Automatic);
}

TEST(RecordArguments, ExactColoursAskTheStreamForTwentyFourBits) {
  // The output has to be a .vrl file here, because the same option with a .gif name is refused.
  const RecordParse result = parse({"--exact-colours", "--area", "10x10+0+0", "a.vrl"});
  ASSERT_EQ(result.outcome, RecordParse::Outcome::Record) << result.error;
  EXPECT_EQ(result.arguments.options.prefs, RecordPrefs::ExactColours);
}

TEST(RecordArguments, SecondsRoundToTheNearestMillisecond) {
  // 2.3 × 1000 is 2299.999... in binary.
  const struct {
    const char* text;
    int ms;
  } cases[] = {{"2.3", 2300}, {"0.001", 1}, {"1.", 1000}, {".5", 500}, {"0.0004", 0}};
  for (const auto& c : cases) {
    // --delay is used because it accepts zero: 0.0004 seconds is 0.4 ms and rounds to 0, which
    // --duration would refuse. The digits before or after the point may be left out, as in ".5"
    // and "1.".
    const RecordParse result = parse({"--area", "1x1+0+0", "--delay", c.text, "a.vrl"});
    ASSERT_EQ(result.outcome, RecordParse::Outcome::Record) << c.text << ": " << result.error;
    EXPECT_EQ(result.arguments.delayMs, c.ms) << c.text;
  }
}

// The numbers the windows also set take the same ranges: each end is taken,
// one unit beyond it refused, and the help states the range.
TEST(RecordArguments, NumbersTakeTheRangesOfTheWindowsFields) {
  struct Case {
    const char* option;
    // Refers to the range itself rather than a copy of its numbers, so the test follows when a
    // field's limits change.
    const NumberField& field;
    // 1000 for --duration, whose argument is in seconds while its field counts milliseconds.
    int unitsPerArgument;  // field units in one unit of the argument
  };
  const Case cases[] = {
      {"--fps", MaxFpsField, 1},
      {"--title-ms", TitleDurationField, 1},
      {"--duration", StopAfterField, 1000},
      {"--repeat", GifRepeatCountField, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Both ends of a field must be whole multiples of unitsPerArgument. A minimum of 1500 with
    // 1000 units would be cut to 1 here, which is below the range, and the check that the lowest
    // value is taken would fail.
    const int lowest = c.field.minimum / c.unitsPerArgument;
    const int highest = c.field.maximum / c.unitsPerArgument;
    for (const auto& [value, taken] :
         {std::pair{lowest, true}, {highest, true}, {highest + 1, false}, {lowest - 1, false}}) {
      if (value < 0) continue;  // a sign is refused on its own
      // One line serves all four options: the title is there because --title-ms needs one, and the
      // .gif name because --repeat applies to GIF files only.
      const RecordParse result = parse({"--area", "1x1+0+0", "--title", "t", c.option, std::to_string(value), "a.gif"});
      EXPECT_EQ(result.outcome == RecordParse::Outcome::Record, taken) << value << ": " << result.error;
    }
    // Only the digits are looked for, anywhere in the help, so a limit written with a thousands
    // separator would not be found.
    EXPECT_NE(std::string(HelpText).find(std::to_string(highest)), std::string::npos);
  }
  // The loop tries whole seconds only. This is 999 ms, one millisecond short of a full second, and
  // must not be rounded up into the range.
  EXPECT_EQ(parse({"--area", "1x1+0+0", "--duration", "0.999", "a.gif"}).outcome, RecordParse::Outcome::Error);
}

TEST(RecordArguments, DoubleDashLetsAFileNameStartWithADash) {
  // Without the double dash a word starting with a dash is read as an option, as "-q" is in the
  // table of errors below.
  const RecordParse result = parse({"--area", "1x1+0+0", "--", "-odd.vrl"});
  ASSERT_EQ(result.outcome, RecordParse::Outcome::Record) << result.error;
  EXPECT_EQ(result.arguments.output, "-odd.vrl");
}

TEST(RecordArguments, HelpAnywhereAsksForHelp) {
  // The bad area comes first and is an error by itself, so help has to win over a fault found
  // earlier on the line.
  EXPECT_EQ(parse({"--area", "bad", "--help"}).outcome, RecordParse::Outcome::Help);
  EXPECT_EQ(parse({"-h"}).outcome, RecordParse::Outcome::Help);
}

TEST(RecordArguments, RefusesWhatItCannotObeyAndSaysWhy) {
  // One byte over the limit, which counts bytes and not characters.
  const std::string longTitle(RecordOptions::MaxTitleBytes + 1, 't');
  // Apart from the first rows, a line is valid except for the fault it shows. The empty line lacks
  // both file and area, and the file is asked for first. 4294967306 is 2^32 + 10, which would wrap
  // to an acceptable 10 in 32-bit arithmetic. "nan", "1e3" and the area with a leading space are
  // forms the standard C number functions accept, so they guard against handing the text straight
  // to those.
  const struct {
    Arguments arguments;
    // Only a fragment is compared, so the rest of a message may be reworded, but the option or
    // fault it names has to stay.
    const char* message;  // a part of the error
  } cases[] = {
      {{}, "name the file"},
      {{"--area", "10x10+0+0"}, "name the file"},
      {{"out.gif"}, "--area is missing"},
      {{"--area", "10x10+0+0", "a.gif", "b.gif"}, "one too many"},
      {{"--area", "10x10+0+0", "out.png"}, "neither in .gif nor in .vrl"},
      {{"--area", "10x10+0+0", ".gif"}, "neither in .gif nor in .vrl"},
      {{"--area"}, "--area needs a value"},
      {{"--area", "10x10", "a.gif"}, "--area takes"},
      {{"--area", "10x10+0", "a.gif"}, "--area takes"},
      {{"--area", "0x10+0+0", "a.gif"}, "--area takes"},
      {{"--area", "10x10+-5+0", "a.gif"}, "--area takes"},
      {{"--area", "10x10-5+0", "a.gif"}, "--area takes"},
      {{"--area", "10x10+0+0junk", "a.gif"}, "--area takes"},
      {{"--area", "99999x10+0+0", "a.gif"}, "--area takes"},
      {{"--area", "4294967306x10+0+0", "a.gif"}, "--area takes"},
      {{"--area", " 10x10+0+0", "a.gif"}, "--area takes"},
      {{"--area", "10x10+0+0", "--fps", "0", "a.gif"}, "--fps takes"},
      {{"--area", "10x10+0+0", "--fps", "1001", "a.gif"}, "--fps takes"},
      {{"--area", "10x10+0+0", "--fps", "ten", "a.gif"}, "--fps takes"},
      {{"--area", "10x10+0+0", "--fps", "-3", "a.gif"}, "--fps takes"},
      {{"--area", "10x10+0+0", "--duration", "0", "a.gif"}, "--duration takes"},
      {{"--area", "10x10+0+0", "--duration", "-1", "a.gif"}, "--duration takes"},
      {{"--area", "10x10+0+0", "--duration", "nan", "a.gif"}, "--duration takes"},
      {{"--area", "10x10+0+0", "--duration", "1e3", "a.gif"}, "--duration takes"},
      {{"--area", "10x10+0+0", "--duration", "5s", "a.gif"}, "--duration takes"},
      {{"--area", "10x10+0+0", "--duration", "604800.1", "a.gif"}, "--duration takes"},
      {{"--area", "10x10+0+0", "--duration", "1.2.3", "a.gif"}, "--duration takes"},
      {{"--area", "10x10+0+0", "--delay", "3601", "a.gif"}, "--delay takes"},
      {{"--area", "10x10+0+0", "--delay", "", "a.gif"}, "--delay takes"},
      {{"--area", "10x10+0+0", "--title-ms", "500", "a.gif"}, "--title-ms needs --title"},
      {{"--area", "10x10+0+0", "--title", "x", "--title-ms", "3600001", "a.gif"}, "--title-ms takes"},
      {{"--area", "10x10+0+0", "--title", longTitle, "a.gif"}, "--title is longer"},
      {{"--area", "10x10+0+0", "--repeat", "65536", "a.gif"}, "--repeat takes"},
      {{"--area", "10x10+0+0", "--repeat", "2", "a.vrl"}, "--repeat applies to GIF files only"},
      {{"--area", "10x10+0+0", "--transparency", "a.vrl"}, "--transparency applies to GIF files only"},
      {{"--area", "10x10+0+0", "--exact-colours", "a.gif"}, "--exact-colours applies to .vrl files only"},
      {{"--area", "10x10+0+0", "--quiet=yes", "a.gif"}, "--quiet takes no value"},
      {{"--area", "10x10+0+0", "--no-cursor=1", "a.gif"}, "--no-cursor takes no value"},
      {{"--area", "10x10+0+0", "--frobnicate", "a.gif"}, "unknown option \"--frobnicate\""},
      {{"--area", "10x10+0+0", "-q", "a.gif"}, "unknown option \"-q\""},
      {{"--area", "10x10+0+0", "--backend", "X11", "a.gif"}, "--backend takes"},
      {{"--area", "10x10+0+0", "--backend", "", "a.gif"}, "--backend takes"},
      {{"--area", "10x10+0+0", "--output=", "a.gif"}, "--output needs"},
  };
  for (const auto& c : cases) {
    std::string line;
    // Cut to 40 characters so that the overlong title does not fill the failure message.
    for (const std::string& argument : c.arguments) line += argument.substr(0, 40) + " ";
    const RecordParse result = parse(c.arguments);
    EXPECT_EQ(result.outcome, RecordParse::Outcome::Error) << line;
    // The outcome alone would not do: a line refused for some other reason than the intended one
    // must fail here.
    EXPECT_NE(result.error.find(c.message), std::string::npos) << line << "-> " << result.error;
  }
}

}  // namespace
}  // namespace vistrel
