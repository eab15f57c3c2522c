// vistrel-convert: turns a sequence of frames into an animated GIF or a
// capture stream the way the recorder writes them. Takes the command line as
// UTF-8, picks the input reader by the arguments and the output writer by the
// output's extension.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "tools/convert/png_frames_sink.h"
#include "tools/convert/raw_frame_source.h"
#include "tools/convert/vrl_conversion.h"
#include "tools/convert/vrl_frame_source.h"
#include "tools/convert/vrl_inspection.h"
#include "tools/convert/webm_conversion.h"

namespace vistrel::convert {
namespace {

// The longest a GIF frame can be shown (600 s); a longer --delay would be cut
// to that anyway.
constexpr long MaxDelayMs = MaxGifDelayHundredths * 10L;

const char usage[] =
    "usage: vistrel-convert [--transparency] [--repeat N] --raw WIDTHxHEIGHT --delay MS INPUT OUTPUT.gif\n"
    "  --raw WIDTHxHEIGHT  INPUT holds raw 32-bit frames of that size (bytes blue, green, red, alpha;\n"
    "                      top row first), one after another; INPUT - reads standard input\n"
    "  --delay MS          each raw frame is shown for MS milliseconds (1 to 600000)\n"
    "  --transparency      pixels that did not change become transparent (smaller files)\n"
    "  --repeat N          how many times the animation plays: 0 (the default) endless, up to 65536\n"
    "       vistrel-convert [--exact-colours] [--raw WIDTHxHEIGHT --delay MS] INPUT OUTPUT.vrl\n"
    "                      writes a capture stream; without --raw, INPUT is a .vrl to re-encode\n"
    "  --exact-colours     24-bit pixels, every colour exact; without it 16-bit pixels, unless\n"
    "                      INPUT is a .vrl of 24-bit pixels, whose precision is kept\n"
    "       vistrel-convert [--transparency] [--repeat N] INPUT.vrl OUTPUT.gif\n"
    "                      the stream's frames with the delays recorded in it\n"
    "       vistrel-convert [--quality N | --lossless] [--raw WIDTHxHEIGHT --delay MS] INPUT OUTPUT.webm\n"
    "                      a VP9 video, each frame shown as long as it was recorded\n"
    "  --quality N         0 (best, largest) to 63 (smallest); 32 by default, which keeps text sharp\n"
    "  --lossless          every pixel exactly as in the input (larger files)\n"
    "       vistrel-convert [editing] --info INPUT.vrl\n"
    "                      prints the frame size, groups, frames, total duration and any damage,\n"
    "                      and what the editing options keep\n"
    "       vistrel-convert [editing] [--raw WIDTHxHEIGHT --delay MS] --frames DIRECTORY INPUT\n"
    "                      writes every frame as DIRECTORY/frame-000001.png and so on\n";

struct Arguments {
  bool transparency = false;
  long repeatCount = 0;
  int width = 0;
  int height = 0;
  long delayMs = 0;
  std::string input;
  std::string output;
  bool streamInput = false;  // a .vrl, read without --raw
  std::string framesDirectory;  // --frames: PNG files there instead of OUTPUT
  EditOptions edit;
  WebmOptions webm;
  bool qualityGiven = false;
  PixelFormat streamFormat = PixelFormat::Rgb16;  // of a .vrl output
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "vistrel-convert: %s\n%s%s", message.c_str(), usage, editUsage);
  return 2;
}

// A whole decimal number from minimum to maximum, nothing else.
bool parseNumber(const char* text, long minimum, long maximum, long& value) {
  if (text == nullptr || *text == '\0' || std::strchr("+- \t", *text) != nullptr) return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  value = parsed;
  return true;
}

bool parseSize(const std::string& text, int& width, int& height) {
  const std::size_t separator = text.find('x');
  if (separator == std::string::npos) return false;
  long parsedWidth = 0, parsedHeight = 0;
  if (!parseNumber(text.substr(0, separator).c_str(), 1, MaxGifDimension, parsedWidth) ||
      !parseNumber(text.substr(separator + 1).c_str(), 1, MaxGifDimension, parsedHeight)) {
    return false;
  }
  width = static_cast<int>(parsedWidth);
  height = static_cast<int>(parsedHeight);
  return true;
}

bool endsWithIgnoringCase(const std::string& text, const std::string& ending) {
  if (text.size() <= ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = text[text.size() - ending.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i]) return false;
  }
  return true;
}

// Answers -1 when the arguments are good, else the exit status.
int parseArguments(int argc, char** argv, Arguments& arguments) {
  bool haveSize = false, haveDelay = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    std::string editProblem;
    const EditOption edit = parseEditOption(argument, value, arguments.edit, editProblem);
    if (edit == EditOption::Mistaken) return usageError(editProblem);
    if (edit == EditOption::Taken) {
      ++i;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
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
        return usageError("--repeat needs a count from 0 to 65536");
      }
      ++i;
    } else if (argument == "--raw") {
      if (value == nullptr || !parseSize(value, arguments.width, arguments.height)) {
        return usageError("--raw needs WIDTHxHEIGHT, each from 1 to 65535");
      }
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
    } else if (argument.size() > 1 && argument[0] == '-') {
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
  const bool toFrames = !arguments.framesDirectory.empty();
  if (toFrames && positional > 1) return usageError("--frames takes a DIRECTORY and one INPUT, no OUTPUT");
  if (toFrames && positional < 1) return usageError("give the INPUT whose frames --frames writes");
  if (positional < 2 && !toFrames) return usageError("give an INPUT and an OUTPUT (.gif, .vrl or .webm)");
  // --frames reads any file without --raw as a stream, as it always has.
  arguments.streamInput = !haveSize && !haveDelay && (toFrames || endsWithIgnoringCase(arguments.input, ".vrl"));
  if (!arguments.streamInput) {
    if (!haveSize) return usageError("give the frame size of the raw input with --raw WIDTHxHEIGHT");
    if (!haveDelay) return usageError("give the time each raw frame is shown with --delay MS");
  }
  const bool webmOutput = !toFrames && endsWithIgnoringCase(arguments.output, ".webm");
  if (!toFrames && !endsWithIgnoringCase(arguments.output, ".gif") &&
      !endsWithIgnoringCase(arguments.output, ".vrl") && !webmOutput) {
    return usageError("the output must be a .gif, .vrl or .webm file");
  }
  if ((arguments.qualityGiven || arguments.webm.lossless) && !webmOutput) {
    return usageError("--quality and --lossless are for .webm output");
  }
  if (arguments.streamFormat != PixelFormat::Rgb16 && (toFrames || !endsWithIgnoringCase(arguments.output, ".vrl"))) {
    return usageError("--exact-colours is for .vrl output");
  }
  if (arguments.qualityGiven && arguments.webm.lossless) {
    return usageError("give --quality or --lossless, not both");
  }
  return -1;
}

// The input as the messages name it.
std::string inputName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::unique_ptr<FrameSource> openSource(const Arguments& arguments, std::string& problem) {
  if (arguments.streamInput) return VrlFrameSource::open(arguments.input, problem);
  return RawFrameSource::open(arguments.input, arguments.width, arguments.height, static_cast<int>(arguments.delayMs),
                              problem);
}

std::unique_ptr<FrameSink> createSink(const Arguments& arguments, const FrameSource& source, std::string& problem) {
  if (!arguments.framesDirectory.empty()) return createPngFramesSink(arguments.framesDirectory, problem);
  if (endsWithIgnoringCase(arguments.output, ".vrl")) {
    return createVrlSink(arguments.output, source.width(), source.height(), arguments.streamFormat, problem);
  }
  if (endsWithIgnoringCase(arguments.output, ".webm")) {
    return createWebmSink(arguments.output, source.width(), source.height(), arguments.webm, problem);
  }
  GifConversionOptions options;
  options.transparency = arguments.transparency;
  options.repeatCount = static_cast<int>(arguments.repeatCount);
  return createGifSink(arguments.output, source.width(), source.height(), options, problem);
}

int run(int argc, char** argv) {
  const int inspection = runVrlInspection(argc, argv);
  if (inspection >= 0) return inspection;
  Arguments arguments;
  const int status = parseArguments(argc, argv, arguments);
  if (status >= 0) return status;

  std::string problem;
  std::unique_ptr<FrameSource> source = openSource(arguments, problem);
  if (!source) {
    std::fprintf(stderr, "vistrel-convert: %s: %s\n", inputName(arguments.input).c_str(), problem.c_str());
    return 1;
  }
  // Re-encoding an exact stream never loses colours unasked.
  if (arguments.streamInput && static_cast<const VrlFrameSource&>(*source).format() == PixelFormat::Rgb24) {
    arguments.streamFormat = PixelFormat::Rgb24;
  }
  if (arguments.edit.any()) {
    // Every output kind takes the edited frames; the options are checked
    // before an output exists.
    if (!checkEditOptions(arguments.edit, source->width(), source->height(), source->durationMs(), problem)) {
      std::fprintf(stderr, "vistrel-convert: %s\n", problem.c_str());
      return 2;
    }
    source = EditedFrameSource::open(std::move(source), arguments.edit, problem);
    if (!source) {
      std::fprintf(stderr, "vistrel-convert: %s\n", problem.c_str());
      return 1;
    }
  }
  std::unique_ptr<FrameSink> sink = createSink(arguments, *source, problem);
  if (!sink) {
    const std::string& target = arguments.framesDirectory.empty() ? arguments.output : arguments.framesDirectory;
    std::fprintf(stderr, "vistrel-convert: %s: %s\n", target.c_str(), problem.c_str());
    return 1;
  }
  return convertFrames(*source, *sink, inputName(arguments.input));
}

}  // namespace
}  // namespace vistrel::convert

int main(int argc, char** argv) {
  std::vector<std::string> arguments = vistrel::convert::utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return vistrel::convert::run(static_cast<int>(arguments.size()), pointers.data());
}
