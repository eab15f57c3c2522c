// vistrel-convert: turns a sequence of frames into an animated GIF or a
// capture stream the way the recorder writes them. Takes the command line as
// UTF-8, picks the input reader by the arguments and the output writer by the
// output's extension.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_anim_writer.h"
#include "raster/memory_bitmap.h"
#include "tools/convert/command_line.h"
#include "tools/convert/edit_options.h"
#include "tools/convert/edited_frame_source.h"
#include "tools/convert/frame_sink.h"
#include "tools/convert/gif_conversion.h"
#include "tools/convert/output_file.h"
#include "tools/convert/png_frames_sink.h"
#include "tools/convert/raw_frame_source.h"
#include "tools/convert/scaled_frame_source.h"
#include "tools/convert/size_budget.h"
#include "tools/convert/vrl_conversion.h"
#include "tools/convert/vrl_frame_source.h"
#include "tools/convert/vrl_inspection.h"
#include "tools/convert/webm_conversion.h"

namespace vistrel::convert {
namespace {

// The longest a GIF frame can be shown (600 s); a longer --delay would be cut
// to that anyway.
constexpr long MaxDelayMs = MaxGifDelayHundredths * 10L;

// Printed ahead of editUsage both by usageError, to stderr, and by --help, to stdout. The limits
// in this text are written out by hand, so a change to MaxDelayMs, MaxGifRepeatCount or the WebM
// quality range has to be repeated here and in the messages of parseArguments.
const char usage[] =
    "usage: vistrel-convert [--transparency] [--repeat N] --raw WIDTHxHEIGHT --delay MS INPUT OUTPUT.gif\n"
    "  --raw WIDTHxHEIGHT  INPUT holds raw 32-bit frames of that size (bytes blue, green, red, alpha;\n"
    "                      top row first), one after another; INPUT - reads standard input\n"
    "  --delay MS          each raw frame is shown for MS milliseconds (1 to 600000)\n"
    "  --transparency      pixels that did not change become transparent (smaller files)\n"
    "  --repeat N          the GIF's loop count: it plays N times more after the first (0, the default:\n"
    "                      endlessly), up to 65535\n"
    "       vistrel-convert [--exact-colours] [--raw WIDTHxHEIGHT --delay MS] INPUT OUTPUT.vrl\n"
    "                      writes a capture stream; without --raw, INPUT is a .vrl to re-encode\n"
    "  --exact-colours     24-bit pixels, every colour exact; without it 16-bit pixels, unless\n"
    "                      INPUT is a .vrl of 24-bit pixels, whose precision is kept\n"
    "       vistrel-convert [--transparency] [--repeat N] INPUT.vrl OUTPUT.gif\n"
    "                      the stream's frames with the delays recorded in it\n"
    "       vistrel-convert [--quality N | --lossless] [--raw WIDTHxHEIGHT --delay MS] INPUT OUTPUT.webm\n"
    "                      a VP9 video, each frame shown as long as it was recorded\n"
    "  --quality N         0 (best, largest) to 63 (smallest); 24 by default, which keeps text sharp\n"
    "  --lossless          every pixel exactly as in the input (larger files)\n"
    "       vistrel-convert [editing] [--raw WIDTHxHEIGHT --delay MS] --info INPUT\n"
    "                      prints the frame size, groups, frames, total duration and any damage,\n"
    "                      and what the editing options keep\n"
    "       vistrel-convert [editing] [--raw WIDTHxHEIGHT --delay MS] --frames DIRECTORY INPUT\n"
    "                      writes every frame as DIRECTORY/frame-000001.png and so on, into a folder\n"
    "                      that holds no frames yet\n"
    "  --max-size SIZE     (.gif, .webm) fit the output in SIZE bytes (as 10M or 512K; K, M and G are\n"
    "                      powers of 1000): GIF gives up frame rate, then size, then transparency, then\n"
    "                      colours; WebM quality. Says what it chose; exit 2 when nothing fits.\n"
    "                      With --info INPUT OUTPUT it says what it would choose and writes nothing\n"
    "  --                  ends the options: what follows is INPUT and OUTPUT, even when it starts with -\n"
    "  An OUTPUT is written whole beside its name and only then takes the place of any file there;\n"
    "  an OUTPUT that is the INPUT is refused.\n";

// Filled by parseArguments and read by the rest of the program; run alters one field afterwards,
// raising streamFormat for an exact stream. Width, height and delayMs stay 0 unless --raw and
// --delay were given, so they mean something for raw input alone.
struct Arguments {
  bool transparency = false;
  long repeatCount = 0;
  int width = 0;
  int height = 0;
  long delayMs = 0;
  std::string input;
  std::string output;
  bool streamInput = false;     // a .vrl, read without --raw
  std::string framesDirectory;  // --frames: PNG files there instead of OUTPUT
  EditOptions edit;
  WebmOptions webm;
  // Kept apart from webm.quality because that field has a default: its value cannot tell a level
  // that was asked for from one that was not.
  bool qualityGiven = false;
  std::uint64_t maxSize = 0;  // --max-size; 0: none
  // Also set for --info of raw frames; maxSize is then 0, which is how run tells the two uses
  // apart.
  bool infoOnly = false;      // --info with --max-size: choose, write nothing
  PixelFormat streamFormat = PixelFormat::Rgb16;  // of a .vrl output
};

// Answers the exit status for a mistaken command line, so that a caller can report and leave in
// one return statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "vistrel-convert: %s\n%s%s", message.c_str(), usage, editUsage);
  return 2;
}

// A whole decimal number from minimum to maximum, nothing else.
bool parseNumber(const char* text, long minimum, long maximum, long& value) {
  // A null text is an option that came last, without its value, so callers may pass the next
  // argument unchecked. The first character is tested here because strtol would skip a leading
  // space and accept a sign: "+5" and "-5" both fail.
  if (text == nullptr || *text == '\0' || std::strchr("+- \t", *text) != nullptr) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would look like a failure.
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  // *end is where strtol stopped: for "12x" it is the x, so the text is refused rather than read
  // as 12. The errno test refuses a number too large for a long whatever the maximum is. On
  // failure value keeps what it had.
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  value = parsed;
  return true;
}

// Splits at the first small x: "640x480" gives "640" and "480". In "640x480x2" the second part is
// "480x2", which parseNumber refuses. Both sides must be at least 1, and width and height are
// written only once both are good.
bool parseSize(const std::string& text, int& width, int& height) {
  const std::size_t separator = text.find('x');
  if (separator == std::string::npos) return false;
  long parsedWidth = 0, parsedHeight = 0;
  // The temporary strings from substr live until the end of the whole condition, so the pointers
  // given to parseNumber stay valid during the calls.
  if (!parseNumber(text.substr(0, separator).c_str(), 1, MaxGifDimension, parsedWidth) ||
      !parseNumber(text.substr(separator + 1).c_str(), 1, MaxGifDimension, parsedHeight)) {
    return false;
  }
  width = static_cast<int>(parsedWidth);
  height = static_cast<int>(parsedHeight);
  return true;
}

// The ending must be given in small letters, since only text is folded. Only A to Z are folded,
// which leaves the bytes of other UTF-8 characters alone. A text that is nothing but the ending
// fails: ".gif" has no name before it, "a.GIF" passes.
bool endsWithIgnoringCase(const std::string& text, const std::string& ending) {
  if (text.size() <= ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    // For "a.GIF" and ".gif" the offset is 5 - 4 = 1, so the comparison runs from the dot to the
    // end.
    const char c = text[text.size() - ending.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i]) return false;
  }
  return true;
}

// Answers -1 when the arguments are good, else the exit status.
int parseArguments(int argc, char** argv, Arguments& arguments) {
  bool haveSize = false, haveDelay = false;
  int positional = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // A look ahead at the next argument, null at the end of the line. A branch that uses it must
    // also step i over it, or the value would be read again as an input or output name.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // Only the first "--" ends the options; a second one is taken as a name like any other
    // argument after it.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      if (positional >= 2) return usageError("too many arguments");
      (positional++ == 0 ? arguments.input : arguments.output) = argument;
      continue;
    }
    std::string editProblem;
    // The editing options are tried before the converter's own. Taken means that the value was
    // used as well, hence the extra step of i below.
    const EditOption edit = parseEditOption(argument, value, arguments.edit, editProblem);
    if (edit == EditOption::Mistaken) return usageError(editProblem);
    if (edit == EditOption::Taken) {
      ++i;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      // Answering 0 makes run stop with success, since -1 is what lets it go on. Arguments are
      // handled in order, so a mistake before --help is reported instead of the help.
      std::fputs(usage, stdout);
      std::fputs(editUsage, stdout);
      return 0;
    } else if (argument == "--frames") {
      if (value == nullptr) return usageError("--frames needs a DIRECTORY");
      arguments.framesDirectory = value;
      ++i;
    } else if (argument == "--transparency") {
      arguments.transparency = true;
    } else if (argument == "--repeat") {
      if (!parseNumber(value, 0, MaxGifRepeatCount, arguments.repeatCount)) {
        return usageError("--repeat needs a loop count from 0 (endless) to " + std::to_string(MaxGifRepeatCount));
      }
      ++i;
    } else if (argument == "--raw") {
      if (value == nullptr || !parseSize(value, arguments.width, arguments.height)) {
        return usageError("--raw needs WIDTHxHEIGHT, each from 1 to 65535");
      }
      // Four bytes for each pixel. The product is made in long long because the largest size
      // parseSize lets through, 65535 x 65535, needs 17179344900 bytes, more than 32 bits hold.
      if (static_cast<long long>(arguments.width) * arguments.height * 4 > MaxBitmapBytes) {
        return usageError("--raw frames of " + std::string(value) + " are too large");
      }
      haveSize = true;
      ++i;
    } else if (argument == "--delay") {
      if (!parseNumber(value, 1, MaxDelayMs, arguments.delayMs)) {
        return usageError("--delay needs milliseconds from 1 to 600000");
      }
      haveDelay = true;
      ++i;
    } else if (argument == "--quality") {
      // parseNumber writes a long, so the level goes through a local before it is narrowed to the
      // int field; the range check has made sure that it fits.
      long quality = 0;
      if (!parseNumber(value, MinWebmQuality, MaxWebmQuality, quality)) {
        return usageError("--quality needs a level from 0 to 63");
      }
      arguments.webm.quality = static_cast<int>(quality);
      arguments.qualityGiven = true;
      ++i;
    } else if (argument == "--lossless") {
      arguments.webm.lossless = true;
    } else if (argument == "--exact-colours") {
      arguments.streamFormat = PixelFormat::Rgb24;
    } else if (argument == "--max-size") {
      if (!parseByteSize(value, arguments.maxSize)) {
        return usageError("--max-size needs a size of 1K or more, as 10M, 512K or 250000");
      }
      ++i;
    } else if (argument == "--info") {
      arguments.infoOnly = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      // A lone "-" has length 1 and so does not come here: it goes on to the positional branches
      // and, as INPUT, stands for standard input.
      return usageError("unknown option " + argument);
    } else if (positional == 0) {
      arguments.input = argument;
      ++positional;
    } else if (positional == 1) {
      arguments.output = argument;
      ++positional;
    } else {
      return usageError("too many arguments");
    }
  }
  // The combinations are checked after the loop because options may come before, between or after
  // the names, so nothing is settled until the last argument is read.
  const bool toFrames = !arguments.framesDirectory.empty();
  if (toFrames && positional > 1) return usageError("--frames takes a DIRECTORY and one INPUT, no OUTPUT");
  if (toFrames && positional < 1) return usageError("give the INPUT whose frames --frames writes");
  // With a single name there is no output whose extension could be checked, so this case leaves
  // early. streamInput is still false, which makes openSource read the input as raw frames.
  if (arguments.infoOnly && arguments.maxSize == 0 && positional == 1 && !toFrames) {
    // --info of raw frames, read through the frames themselves.
    if (!haveSize || !haveDelay) return usageError("--info of raw frames needs --raw WIDTHxHEIGHT and --delay MS");
    return -1;
  }
  if (positional < 2 && !toFrames) return usageError("give an INPUT and an OUTPUT (.gif, .vrl or .webm)");
  // --frames reads any file without --raw as a stream, as it always has.
  arguments.streamInput = !haveSize && !haveDelay && (toFrames || endsWithIgnoringCase(arguments.input, ".vrl"));
  // Either of --raw and --delay is enough to make the input raw. "--delay 40 clip.vrl out.gif" is
  // therefore not read as a stream in spite of its name, but ends here with the request for --raw.
  if (!arguments.streamInput) {
    if (!haveSize) return usageError("give the frame size of the raw input with --raw WIDTHxHEIGHT");
    if (!haveDelay) return usageError("give the time each raw frame is shown with --delay MS");
  }
  const bool webmOutput = !toFrames && endsWithIgnoringCase(arguments.output, ".webm");
  if (!toFrames && !endsWithIgnoringCase(arguments.output, ".gif") && !endsWithIgnoringCase(arguments.output, ".vrl") &&
      !webmOutput) {
    return usageError("the output must be a .gif, .vrl or .webm file");
  }
  if ((arguments.qualityGiven || arguments.webm.lossless) && !webmOutput) {
    return usageError("--quality and --lossless are for .webm output");
  }
  // Nothing but --exact-colours has changed streamFormat at this point, so a value other than
  // Rgb16 means that the option was given. The precision of a 24-bit input is taken over later, in
  // run, and does not meet this check.
  if (arguments.streamFormat != PixelFormat::Rgb16 && (toFrames || !endsWithIgnoringCase(arguments.output, ".vrl"))) {
    return usageError("--exact-colours is for .vrl output");
  }
  if (arguments.qualityGiven && arguments.webm.lossless) {
    return usageError("give --quality or --lossless, not both");
  }
  // Fitting a size works by changing the settings that createSink hands to the GIF and WebM
  // writers. A .vrl output takes none of them, and a lossless video has no quality to give up.
  if (arguments.maxSize > 0 &&
      (toFrames || endsWithIgnoringCase(arguments.output, ".vrl") || arguments.webm.lossless)) {
    return usageError("--max-size is for .gif and .webm output, and not --lossless");
  }
  if (arguments.maxSize > 0 && arguments.input == "-") {
    return usageError("--max-size converts the input more than once, so it needs a file, not standard input");
  }
  if (arguments.infoOnly && arguments.maxSize == 0) return usageError("--info with an OUTPUT needs --max-size");
  return -1;
}

// Whether the stream at path starts with a group of 24-bit pixels; its
// header alone is read.
bool holdsExactColours(const std::string& path) {
  ReadOptions options;
  options.frames = false;
  auto reader = CaptureStreamReader::open(path, options);
  // group() is asked only after skipGroup has succeeded. When no group can be read the answer is
  // false, and the output keeps the format that the options chose.
  return reader->skipGroup() && reader->group().pixelFormat == PixelFormat::Rgb24;
}

// The input as the messages name it.
std::string inputName(const std::string& path) { return path == "-" ? "standard input" : path; }

// Each call opens the input anew and hands the source to the caller; null comes with the reason in
// problem. The delay fits an int because parseArguments limits it to 600000.
std::unique_ptr<FrameSource> openSource(const Arguments& arguments, std::string& problem) {
  if (arguments.streamInput) return VrlFrameSource::open(arguments.input, problem);
  return RawFrameSource::open(arguments.input, arguments.width, arguments.height, static_cast<int>(arguments.delayMs),
                              problem);
}

// The sink writes path, the new file beside the output.
std::unique_ptr<FrameSink> createSink(const Arguments& arguments, const SizeSettings& settings, const std::string& path,
                                      const FrameSource& source, std::string& problem) {
  // PNG frames go into their folder, so path and settings play no part here.
  if (!arguments.framesDirectory.empty()) return createPngFramesSink(arguments.framesDirectory, problem);
  // The kind is judged by the output's final name, not by path: the file being written has a name
  // ending in ".part", which would match none of the extensions.
  const std::string& name = arguments.output;
  if (endsWithIgnoringCase(name, ".vrl")) {
    return createVrlSink(path, name, source.width(), source.height(), arguments.streamFormat, problem);
  }
  if (endsWithIgnoringCase(name, ".webm")) {
    // A copy, so that the quality under trial can replace the one asked for while lossless stays
    // as given.
    WebmOptions webm = arguments.webm;
    webm.quality = settings.quality;
    return createWebmSink(path, name, source.width(), source.height(), webm, problem);
  }
  // Transparency and colours come from settings because the search for a size may change them; the
  // loop count is the same in every trial and comes from the arguments.
  GifConversionOptions options;
  options.transparency = settings.transparency;
  options.repeatCount = static_cast<int>(arguments.repeatCount);
  options.colours = settings.colours;
  return createGifSink(path, name, source.width(), source.height(), options, problem);
}

// The settings the options ask for.
SizeSettings askedSettings(const Arguments& arguments) {
  // Scale and colours keep the defaults of SizeSettings, as no option read here sets them
  // directly. The result serves a plain conversion as it is and is the starting point of both
  // ladders.
  SizeSettings settings;
  settings.maxFpsThousandths = arguments.edit.maxFpsThousandths;
  settings.transparency = arguments.transparency;
  settings.quality = arguments.webm.quality;
  return settings;
}

// The input, opened afresh, through the editing options. Null when it
// cannot be had, with the exit status in status, having said why.
std::unique_ptr<FrameSource> openEditedSource(const Arguments& arguments, const EditOptions& edit, int& status) {
  std::string problem;
  std::unique_ptr<FrameSource> source = openSource(arguments, problem);
  // Set before anything can fail, and not cleared on success: callers must test the pointer they
  // get and look at status only when it is null.
  status = 1;
  if (!source) {
    std::fprintf(stderr, "vistrel-convert: %s: %s\n", inputName(arguments.input).c_str(), problem.c_str());
    return nullptr;
  }
  // Without editing options the input is handed on as it was opened, with no wrapper around it.
  if (!edit.any()) return source;
  // Every output kind takes the edited frames; the options are checked
  // before an output exists.
  if (!checkEditOptions(edit, source->width(), source->height(), source->durationMs(), problem)) {
    // Editing options that do not suit the input count as a mistake in the command line, hence 2,
    // as from usageError; an input that cannot be opened or wrapped leaves the 1 set above.
    std::fprintf(stderr, "vistrel-convert: %s\n", problem.c_str());
    status = 2;
    return nullptr;
  }
  source = EditedFrameSource::open(std::move(source), edit, problem);
  if (!source) std::fprintf(stderr, "vistrel-convert: %s\n", problem.c_str());
  return source;
}

// One conversion of the input, opened afresh, with settings, into path
// (put in place through output when that is given). Answers the exit
// status, having said what went wrong.
int convertWith(const Arguments& arguments, const SizeSettings& settings, const std::string& path,
                ReplacingOutput* output) {
  // The frame rate under trial replaces the one in a copy of the options. In a plain conversion
  // both are the same, since askedSettings took it from there.
  EditOptions edit = arguments.edit;
  edit.maxFpsThousandths = settings.maxFpsThousandths;
  int status = 0;
  std::unique_ptr<FrameSource> source = openEditedSource(arguments, edit, status);
  if (!source) return status;
  std::string problem;
  // Scaling comes after editing, so the editing options are checked against and applied to the
  // input's own pixel size, whatever scale is being tried.
  source = ScaledFrameSource::open(std::move(source), settings.scalePercent, problem);
  if (!source) {
    std::fprintf(stderr, "vistrel-convert: %s\n", problem.c_str());
    return 1;
  }
  // Messages name what the user asked for, not the partial file that is really being written.
  const std::string& target = arguments.framesDirectory.empty() ? arguments.output : arguments.framesDirectory;
  // Made only once the source is complete, because the sink takes its width and height from it
  // after editing and scaling.
  std::unique_ptr<FrameSink> sink = createSink(arguments, settings, path, *source, problem);
  if (!sink) {
    std::fprintf(stderr, "vistrel-convert: %s: %s\n", target.c_str(), problem.c_str());
    return 1;
  }
  // A null output leaves the finished file at path, where convertWithinSize can measure it before
  // deciding what to keep.
  return convertFrames(*source, *sink, inputName(arguments.input), output);
}

// --info of raw frames: their size and time, and what the editing options
// keep, from the very frames a conversion would read.
int describeRawFrames(const Arguments& arguments) {
  // The input's own size and length, before the editing options.
  std::string problem;
  // Opened just to learn the size and duration before editing. A failure is passed over here
  // because openEditedSource opens the same input next and reports it.
  std::unique_ptr<FrameSource> plain = openSource(arguments, problem);
  const int width = plain ? plain->width() : 0;
  const int height = plain ? plain->height() : 0;
  const long long inputMs = plain ? plain->durationMs() : -1;
  // Releases the first source before the input is opened a second time.
  plain.reset();
  int status = 0;
  std::unique_ptr<FrameSource> source = openEditedSource(arguments, arguments.edit, status);
  if (!source) return status;
  // Sized by the edited source, whose frames may differ in size from the input's.
  MemoryBitmap frame(source->width(), source->height(), 4);
  if (!hasPixels(&frame)) {
    std::fprintf(stderr, "vistrel-convert: not enough memory for %d x %d frames\n", width, height);
    return 1;
  }
  long long frames = 0, totalMs = 0, elapsedMs = 0;
  FrameRead read;
  // Reads to the end without writing anything, so the count and the time come from the frames
  // themselves. The loop also ends on damage or refusal, which the last value of read tells apart.
  while ((read = source->next(frame, elapsedMs)) == FrameRead::Frame) {
    ++frames;
    totalMs += elapsedMs;
  }
  // A refusal prints no report; damage further down still does, with the frames that could be read
  // before it.
  if (read == FrameRead::Refused) {
    std::fprintf(stderr, "vistrel-convert: %s: %s\n", inputName(arguments.input).c_str(),
                 source->stopMessage().c_str());
    return 2;
  }
  // The times summed in the loop do not include how long the last frame stays on show, so that is
  // added here.
  totalMs += source->lastFrameMs();
  std::printf("file: %s\nsize: %d x %d pixels (raw frames, each on show for %ld ms)\n",
              inputName(arguments.input).c_str(), width, height, arguments.delayMs);
  if (arguments.edit.any()) {
    // A negative duration means that it is not known, and the line is left out. With editing, this
    // is the input's own length and the next line gives what remains.
    if (inputMs >= 0) std::printf("duration: %s\n", secondsText(inputMs).c_str());
    std::printf("edited: %s, %lld frames of %d x %d pixels (after the editing options)\n", secondsText(totalMs).c_str(),
                frames, source->width(), source->height());
  } else {
    std::printf("frames: %lld\nduration: %s\n", frames, secondsText(totalMs).c_str());
  }
  std::printf("damage: %s\n", read == FrameRead::End ? "none" : source->stopMessage().c_str());
  // Damage gives status 1 although the report was printed, so a script can tell by the status
  // alone.
  return read == FrameRead::End ? 0 : 1;
}

// --max-size: tries settings down the ladder into the partial file, then
// keeps the best that fits (or, for --info, only says what it is).
int convertWithinSize(const Arguments& arguments, ReplacingOutput& output) {
  const bool webm = endsWithIgnoringCase(arguments.output, ".webm");
  const SizeSettings asked = askedSettings(arguments);
  // A trial can answer only true or false, so the exit status of a failed conversion leaves the
  // lambda through this variable.
  int failedStatus = 0;
  const SizeTrial trial = [&](const SizeSettings& settings, std::uint64_t& bytes) {
    // All trials write the same partial file, each over the one before; the null keeps a trial
    // from being put in the output's place.
    failedStatus = convertWith(arguments, settings, output.partialPath(), nullptr);
    if (failedStatus != 0) return false;
    std::error_code error;
    // The form with an error code reports a failure without throwing, and u8path is needed because
    // the path is UTF-8 on every system.
    bytes = std::filesystem::file_size(std::filesystem::u8path(output.partialPath()), error);
    if (error) {
      std::fprintf(stderr, "vistrel-convert: %s: %s\n", arguments.output.c_str(), error.message().c_str());
      failedStatus = 1;
      return false;
    }
    return true;
  };
  const SizeChoice choice = chooseSize(webm ? webmLadder(asked) : gifLadder(asked), arguments.maxSize, trial, !webm);
  // The trial that failed has already printed its reason, so only its status is passed on.
  if (choice.failed) return failedStatus;
  // Exact bytes: a rounded size could read as over the budget.
  const std::string budget = std::to_string(arguments.maxSize) + " bytes";
  const std::string size = std::to_string(choice.bytes) + " bytes";
  const std::string how = describeSettings(choice.chosen, webm);
  // Leaving without a commit is enough: the destructor of output in run removes the partial file,
  // and a file already at the output's name stays.
  if (!choice.fits) {
    std::fprintf(stderr, "vistrel-convert: %s: nothing fits in %s: the smallest output is %s (%s)\n",
                 arguments.output.c_str(), budget.c_str(), size.c_str(), how.c_str());
    return 2;
  }
  // The trials did write the partial file; returning before the commit leaves it to be removed, so
  // nothing remains of them.
  if (arguments.infoOnly) {
    std::printf("%s: would be %s, under %s, with %s (%d conversions tried, nothing written)\n",
                arguments.output.c_str(), size.c_str(), budget.c_str(), how.c_str(), choice.trials);
    return 0;
  }
  // The partial file holds the last trial, which need not be the chosen one. If quality 30 fitted
  // and a later try at 27 did not, the file holds the 27 version, and 30 has to be converted again
  // before the commit.
  if (!choice.lastTried) {
    const int status = convertWith(arguments, choice.chosen, output.partialPath(), nullptr);
    if (status != 0) return status;
  }
  const std::string why = output.commit();
  if (!why.empty()) {
    std::fprintf(stderr, "vistrel-convert: %s could not take the new file's place (%s)\n", arguments.output.c_str(),
                 why.c_str());
    return 1;
  }
  std::printf("%s: %s, under %s, with %s\n", arguments.output.c_str(), size.c_str(), budget.c_str(), how.c_str());
  return 0;
}

// Goes from the checks that touch nothing to the steps that write: inspection, arguments, --info
// of raw frames, the test for one and the same file, and only then the partial file.
int run(int argc, char** argv) {
  // Sees the command line before parseArguments does; a negative answer means that the command was
  // not one for it.
  const int inspection = runVrlInspection(argc, argv);
  if (inspection >= 0) return inspection;
  Arguments arguments;
  const int status = parseArguments(argc, argv, arguments);
  if (status >= 0) return status;

  // Has to come before the output is dealt with, since this form of --info has no output name.
  if (arguments.infoOnly && arguments.maxSize == 0) return describeRawFrames(arguments);
  const bool toFrames = !arguments.framesDirectory.empty();
  // Putting the new file in place would replace the input if both names led to it. Standard input
  // has no name to compare, and an output that does not exist yet is not the same file as
  // anything.
  if (!toFrames && arguments.input != "-" && sameFile(arguments.input, arguments.output)) {
    std::fprintf(stderr, "vistrel-convert: %s is the input %s; give the output another name\n",
                 arguments.output.c_str(), arguments.input.c_str());
    return 2;
  }
  // Re-encoding an exact stream never loses colours unasked.
  if (arguments.streamInput && holdsExactColours(arguments.input)) arguments.streamFormat = PixelFormat::Rgb24;
  // Constructed for --frames too, but without create() it owns no file, and its destructor then
  // does nothing.
  ReplacingOutput output(arguments.output);
  if (!toFrames) {
    // Has to run before partialPath() is used, because the partial name is chosen in create().
    const std::string problem = output.create();
    if (!problem.empty()) {
      std::fprintf(stderr, "vistrel-convert: %s: the file could not be created (%s)\n", arguments.output.c_str(),
                   problem.c_str());
      return 1;
    }
  }
  if (arguments.maxSize > 0) return convertWithinSize(arguments, output);
  // For --frames the partial path is empty and output is left out: the PNG sink writes into its
  // own folder and there is no file to put in place.
  return convertWith(arguments, askedSettings(arguments), output.partialPath(), toFrames ? nullptr : &output);
}

}  // namespace
}  // namespace vistrel::convert

// The pointers lead into the strings of arguments, so they are collected after that vector is
// complete, and both vectors live until run returns.
int main(int argc, char** argv) {
  std::vector<std::string> arguments = vistrel::convert::utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  // Ends the list with a null as a usual argv does; the count passed to run is that of the strings
  // and leaves it out.
  pointers.push_back(nullptr);
  return vistrel::convert::run(static_cast<int>(arguments.size()), pointers.data());
}
