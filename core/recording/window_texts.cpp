// The main window's title and status line, built from the run's state. The
// countdown shown in both is the whole seconds left until prerollEnd,
// rounded up.
#include "recording/window_texts.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

namespace vistrel {

namespace {

constexpr char StoppedTitle[] = "Vistrel v1.25 [stopped]";
// Both limits count bytes, not characters, so a name outside ASCII is cut after fewer characters.
constexpr std::size_t MaxBaseNameBytes = 100;
constexpr std::size_t MaxTitleBytes = 255;

// In UTF-8 every byte of a sequence after its first has the form 10xxxxxx.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts text to at most maxBytes; a cut that would split a UTF-8 sequence
// drops the whole sequence, so the window shows no broken character.
void cutUtf8(std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  // text[end] is the first byte to be dropped, and it exists because the text is longer than
  // maxBytes. If it continues a sequence, the cut falls inside that sequence. For a three-byte
  // character starting at byte 99 and a limit of 100, the walk back stops at 99 and 99 bytes
  // remain.
  std::size_t end = maxBytes;
  if (isContinuationByte(text[end])) {
    std::size_t lead = end;
    while (lead > 0 && isContinuationByte(text[lead])) --lead;
    const unsigned char leadByte = static_cast<unsigned char>(text[lead]);
    // In malformed text the walk back may end on a byte that starts no sequence; the cut then
    // stays at maxBytes.
    if (leadByte >= 0xC0) end = lead;
  }
  text.resize(end);
}

// Takes either separator on every system. A path without one is returned whole, and a path ending
// in one gives an empty name.
std::string baseName(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool countdownRunning(const RecordingRun& run, std::uint32_t now) {
  // A prerollEnd of 0 stands for no countdown, so it is tested before the times are compared.
  return run.state == RecorderState::Recording && run.prerollEnd != 0 && now < run.prerollEnd;
}

// Call only while countdownRunning holds: otherwise the unsigned difference would wrap to a huge
// count. Adding 999 rounds up, so 2001 ms left shows 3, 2000 ms shows 2 and the last millisecond
// still shows 1. The widening comes before the addition, which therefore cannot wrap.
std::string countdownPrefix(const RecordingRun& run, std::uint32_t now) {
  const std::uint64_t left = (static_cast<std::uint64_t>(run.prerollEnd - now) + 999) / 1000;
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "PREROLL: %" PRIu64 " - ", left);
  return prefix;
}

}  // namespace

std::string titleText(RecordingRun& run, std::uint32_t now) {
  if (run.state == RecorderState::Stopped) return StoppedTitle;
  std::string prefix;
  if (run.state == RecorderState::Recording && run.prerollEnd != 0) {
    if (countdownRunning(run, now)) {
      prefix = countdownPrefix(run, now);
    } else {
      // This is why run is not const here. statusText only compares the times and leaves the field
      // alone.
      run.prerollEnd = 0;
    }
  }
  const char* suffix = "";
  // The countdown takes the place of the state's name: a title has one or the other.
  if (prefix.empty()) suffix = run.state == RecorderState::Recording ? " [recording]" : " [paused]";
  std::string base = baseName(run.lastfn);
  // Cut before the parts are joined, so that a long file name cannot push the program's name and
  // the state out of the title.
  cutUtf8(base, MaxBaseNameBytes);
  std::string title = prefix + base + " - Vistrel" + suffix;
  cutUtf8(title, MaxTitleBytes);
  return title;
}

std::string statusText(const RecordingRun& run, std::uint32_t now, int captureWidth, int captureHeight) {
  if (run.state == RecorderState::Stopped) return std::string();
  int width = captureWidth;
  int height = captureHeight;
  if (run.captureBitmap) {
    width = run.captureBitmap->getWidth();
    height = run.captureBitmap->getHeight();
  }
  std::string text;
  // The two branches cannot compete, since a countdown runs only in the Recording state.
  if (countdownRunning(run, now)) {
    text = countdownPrefix(run, now);
  } else if (run.state == RecorderState::Paused) {
    text = "Paused - ";
  }
  char piece[64];
  std::snprintf(piece, sizeof piece, "%dx%d", width, height);
  text += piece;
  if (run.streamOpen()) text += " VRL";
  if (run.gifOpen()) text += " GIF";
  // Minutes are not carried into hours: 3725000 ms shows as 62:05.
  std::snprintf(piece, sizeof piece, " %" PRIu32 ":%02" PRIu32, run.recordedMs / 60000, run.recordedMs / 1000 % 60);
  text += piece;
  if (run.fpsAverageValid) {
    std::snprintf(piece, sizeof piece, " @ %.1ffps", run.fpsAverage);
    text += piece;
  }
  if (run.streamWriter && run.streamWriter->droppingFrames()) text += " (dropping frames)";
  if (run.gifOpen() || run.streamOpen()) text += " " + byteSizeText(run.outputBytes());
  return text;
}

const char* recordButtonText(RecorderState state) {
  switch (state) {
    case RecorderState::Recording:
      return "[pause]";
    case RecorderState::Paused:
      return "[unpause]";
    case RecorderState::Stopped:
      break;
  }
  // Reached for Stopped and for a value outside the enumeration, so the caller always gets a
  // caption.
  return "Record...";
}

std::string byteSizeText(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%" PRIu64 " byte%s", bytes, bytes == 1 ? "" : "s");
    return text;
  }
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  // Whole units and the remainder are scaled apart, so bytes itself is never multiplied by 10 and
  // the largest 64-bit sizes do not overflow. For 1536 bytes this gives 10 + (5120 + 512) / 1024 =
  // 15 tenths, shown as 1.5 KB.
  std::uint64_t unit = 1024;
  std::size_t index = 0;
  // Tenths of the unit, rounded half up; 1023.96 KB shows as 1.0 MB.
  std::uint64_t tenths = (bytes / unit) * 10 + ((bytes % unit) * 10 + unit / 2) / unit;
  // 10240 tenths are 1024.0 of the unit. The last unit has no successor, so larger sizes simply
  // show more TB.
  while (tenths >= 10240 && index + 1 < std::size(units)) {
    unit *= 1024;
    ++index;
    // Taken from bytes again, not from the tenths already rounded, so that rounding happens only
    // once.
    tenths = (bytes / unit) * 10 + ((bytes % unit) * 10 + unit / 2) / unit;
  }
  std::snprintf(text, sizeof text, "%" PRIu64 ".%" PRIu64 " %s", tenths / 10, tenths % 10, units[index]);
  return text;
}

std::string insertButtonText(int count) { return "Insert (" + std::to_string(count) + ")"; }

namespace {

// The pieces of a field's sentences: name opens a refusal, hence its capital letter, while kind
// opens the range and may stand in the middle of a sentence.
struct NumberWords {
  const char* name;
  const char* kind;
  const char* note;  // after the range; may be empty
};

NumberWords wordsFor(NumberFieldId id) {
  switch (id) {
    case NumberFieldId::MaxFps:
      return {"The frame rate", "a whole number", ""};
    case NumberFieldId::TitleDuration:
      return {"The title frame", "seconds", " (0: no title frame)"};
    case NumberFieldId::StopAfter:
      return {"The stop time", "seconds", ""};
    case NumberFieldId::GifRepeatCount:
      return {"The repeat count", "a whole number", " (0: endless)"};
    case NumberFieldId::InsertDuration:
      return {"The duration", "seconds", ""};
    case NumberFieldId::InsertAlpha:
      return {"Alpha", "a number", " (below 0: a plain background)"};
  }
  // Answers an id that no case lists, so a field without words of its own still gets a complete
  // sentence.
  return {"The number", "a number", ""};
}

// The longest typed text a refusal repeats.
constexpr std::size_t MaxQuotedBytes = 20;

}  // namespace

std::string numberRangeText(const NumberField& field) {
  const NumberWords words = wordsFor(field.id);
  return std::string(words.kind) + " from " + plainNumberText(field, field.minimum) + " to " +
         plainNumberText(field, field.maximum) + words.note;
}

std::string numberRefusalText(const NumberField& field, const std::string& typed) {
  std::string quoted = typed;
  if (quoted.size() > MaxQuotedBytes) {
    // The dots come on top of the limit: 25 typed letters are quoted as the first 20 followed by
    // "...".
    cutUtf8(quoted, MaxQuotedBytes);
    quoted += "...";
  }
  return std::string(wordsFor(field.id).name) + " takes " + numberRangeText(field) + ", not \"" + quoted + "\".";
}

}  // namespace vistrel
