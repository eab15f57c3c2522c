// --info: a summary of a stream (its size, pixel format, groups, frames and
// duration) read to its end (or to the damage), and what the editing options
// would keep of it. Exits non-zero when the stream is damaged, after using
// every complete group.
#include "tools/convert/vrl_inspection.h"

#include <cstdio>
#include <string>
#include <vector>

#include "capture_stream/capture_stream_reader.h"
#include "capture_stream/pixel_format.h"
#include "tools/convert/edit_options.h"
#include "tools/convert/timeline_editor.h"

namespace vistrel::convert {

namespace {

// The output an edit would give: its duration and frames, worked out from
// the delays alone. False, with the reason in problem, when the cut times do
// not fit.
bool describeEdit(const EditOptions& options, const std::vector<std::int32_t>& delays, bool damaged,
                  long long& durationMs, long long& frames, std::string& problem) {
  TimelineEditor editor(options);
  std::vector<EditedFrame> decided;
  long long input = 0;
  for (std::int32_t delay : delays) {
    if (!editor.wantsMore()) break;
    // As the conversion reads them: negative delays count as none.
    editor.add(input++, delay < 0 ? 0 : delay, decided);
  }
  // A stream ends as its last frame appears.
  editor.finish(0, damaged, decided);
  if (editor.refused()) {
    problem = editor.refusalMessage();
    return false;
  }
  durationMs = editor.lengthMs();
  frames = editor.framesOut();
  return true;
}

int printInfo(const std::string& path, const EditOptions& edit) {
  // Every group is checked, but no frame is rebuilt, so the summary of any
  // file takes only a few small buffers.
  ReadOptions options;
  options.frames = false;
  auto reader = CaptureStreamReader::open(path, options);
  long long frames = 0;
  long long shownMs = 0;
  long long negativeDelays = 0;
  int groups = 0;
  GroupInfo first;
  std::vector<std::int32_t> delays;
  while (reader->nextGroup()) {
    if (groups == 0) first = reader->group();
    ++groups;
    frames += reader->group().frameCount;
    for (std::int32_t delay : reader->group().delays) {
      if (delay > 0) shownMs += delay;
      if (delay < 0) ++negativeDelays;
      if (edit.any()) delays.push_back(delay);
    }
  }
  if (reader->stop() == ReadStop::ReadFailed && groups == 0) {
    std::fprintf(stderr, "vistrel-convert: cannot open %s\n", path.c_str());
    return 1;
  }
  const bool damaged = reader->stop() != ReadStop::End;
  long long keptMs = 0;
  long long keptFrames = 0;
  if (edit.any()) {
    std::string problem;
    if ((groups > 0 && !checkEditOptions(edit, first.width, first.height, shownMs, problem)) ||
        !describeEdit(edit, delays, damaged, keptMs, keptFrames, problem)) {
      std::fprintf(stderr, "vistrel-convert: %s: %s\n", path.c_str(), problem.c_str());
      return 2;
    }
  }
  std::printf("file: %s (%llu bytes)\n", path.c_str(), static_cast<unsigned long long>(reader->fileSize()));
  if (groups > 0) {
    std::printf("size: %d x %d pixels, tiles of %d x %d\n", first.width, first.height, first.tileWidth,
                first.tileHeight);
    std::printf("pixels: %s\n", describePixelFormat(first.pixelFormat));
  }
  std::printf("groups: %d\nframes: %lld\n", groups, frames);
  std::printf("duration: %s (the sum of the recorded delays", secondsText(shownMs).c_str());
  if (negativeDelays > 0) {
    std::printf("; %lld negative delay%s, counted as 0 as conversion does", negativeDelays,
                negativeDelays == 1 ? "" : "s");
  }
  std::printf(")\n");
  if (edit.any()) {
    const int width = edit.hasCrop ? edit.crop.width : first.width;
    const int height = edit.hasCrop ? edit.crop.height : first.height;
    std::printf("edited: %s, %lld frames of %d x %d pixels (after the editing options)\n", secondsText(keptMs).c_str(),
                keptFrames, width, height);
  }
  std::printf("damage: %s\n", damaged ? reader->stopMessage().c_str() : "none");
  return damaged ? 1 : 0;
}

int inspectionUsage(const std::string& message) {
  std::fprintf(stderr, "vistrel-convert: %s (see vistrel-convert --help)\n", message.c_str());
  return 2;
}

}  // namespace

int runVrlInspection(int argc, char** argv) {
  bool info = false;
  bool sizeChoice = false;
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    info = info || std::string(argv[i]) == "--info";
    // Raw frames are read through the conversion's own source.
    sizeChoice = sizeChoice || std::string(argv[i]) == "--max-size" || std::string(argv[i]) == "--raw";
  }
  // With --max-size, --info tells what a conversion would choose, which
  // the conversion's own path finds out.
  if (!info || sizeChoice) return -1;
  EditOptions edit;
  std::string input;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      if (!input.empty()) return inspectionUsage("--info takes one INPUT.vrl, and editing options");
      input = argument;
      continue;
    }
    if (argument == "--info") continue;
    std::string problem;
    switch (parseEditOption(argument, i + 1 < argc ? argv[i + 1] : nullptr, edit, problem)) {
      case EditOption::Taken:
        ++i;
        continue;
      case EditOption::Mistaken:
        return inspectionUsage(problem);
      case EditOption::NotOne:
        break;
    }
    if (!input.empty() || (argument.size() > 1 && argument[0] == '-')) {
      return inspectionUsage("--info takes one INPUT.vrl, and editing options");
    }
    input = argument;
  }
  if (input.empty()) return inspectionUsage("--info takes one INPUT.vrl, and editing options");
  return printInfo(input, edit);
}

}  // namespace vistrel::convert
