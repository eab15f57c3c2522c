// The recording options as people set them, described once: every number
// with its settings key, range, default and the way a box shows it and reads
// it back; the options panel's check boxes with their bits and the controls
// each one enables; the title's placeholder. Both options panels, both insert
// dialogs, the settings and the command line take them from here. Portable.
#pragma once

#include <cstdint>
#include <string>

#include "gif/gif_anim_writer.h"
#include "recording/record_options.h"

namespace vistrel {

class RecordingRun;

// The numbers people set, each described by one NumberField below; their
// words are in window_texts.
enum class NumberFieldId { MaxFps, TitleDuration, StopAfter, GifRepeatCount, InsertDuration, InsertAlpha };

// A number kept as a whole count of units (milliseconds, frames a second,
// plays, hundredths) and shown in a box as value / unitsPerShown with
// `decimals` decimals. Every value in use lies within minimum..maximum: a
// stored one is held to the range, a typed one outside it is refused.
struct NumberField {
  NumberFieldId id;
  const char* settingsKey;  // null when the number is not kept in the settings
  int minimum;
  int maximum;
  int defaultValue;
  int unitsPerShown;  // 1000 for seconds kept in ms, 100 for hundredths, else 1
  int decimals;       // 0: typed and shown as whole numbers
};

// The frame-rate ceiling ("maxfps"; the main window's box, --fps).
inline constexpr NumberField MaxFpsField{NumberFieldId::MaxFps, "maxfps", 1, 1000, 8, 1, 0};
// The title frame's duration in ms ("titlems"; the panel, --title-ms); 0
// leaves the title frame out.
inline constexpr NumberField TitleDurationField{NumberFieldId::TitleDuration,  "titlems", 0, 3600 * 1000,
                                                RecordOptions::DefaultTitleMs, 1000,      1};
// The recorded time after which AutoStop ends a recording, in ms
// ("stopafter"; the panel, --duration): at least a second, at most a week.
inline constexpr NumberField StopAfterField{NumberFieldId::StopAfter,
                                            "stopafter",
                                            RecordOptions::DefaultStopAfterMs,
                                            7 * 24 * 3600 * 1000,
                                            RecordOptions::DefaultStopAfterMs,
                                            1000,
                                            1};
// How many times a GIF plays, 0 for endless ("gifloopcnt"; the panel,
// --repeat), up to what the GIF writer can write.
inline constexpr NumberField GifRepeatCountField{
    NumberFieldId::GifRepeatCount, "gifloopcnt", 0, MaxGifRepeatCount, 0, 1, 0};
// An inserted text frame's duration in ms (the insert dialog; not kept).
inline constexpr NumberField InsertDurationField{NumberFieldId::InsertDuration, nullptr, 100, 3600 * 1000,
                                                 RecordOptions::DefaultTitleMs, 1000,    1};
// How much an inserted frame darkens the paused picture, in hundredths: 0
// leaves it as it is, 100 makes it black, a negative value gives a plain
// background instead (the insert dialog; not kept).
inline constexpr NumberField InsertAlphaField{NumberFieldId::InsertAlpha, nullptr, -100, 100, 50, 100, 1};

// value held to the field's range. 64 bits, so that a stored text beyond
// int's range is held rather than wrapped.
int clampToField(const NumberField& field, long long value);

// What the field's box shows for value (held to the range first): "8",
// "1.8", "0.5"; never "-0.0".
std::string fieldText(const NumberField& field, int value);

// What a box holds, read for the field: blanks around a number are allowed,
// nothing else. Whole-number fields take digits with an optional '+';
// the others an optional sign, digits and at most one point, truncated
// toward zero to whole units. A value outside the range is refused too.
struct TypedNumber {
  bool accepted = false;
  int value = 0;        // in the field's units, when accepted
  std::string refusal;  // when refused: one sentence saying what the box takes
};
TypedNumber readTypedNumber(const NumberField& field, const std::string& text);

// A value in the field's units as a person writes it: as few decimals as
// it needs, "0.1", "3600", "-1".
std::string plainNumberText(const NumberField& field, int value);

// The options panel's check boxes, in the order the panel lists them.
struct OptionCheckBox {
  std::uint32_t bit;
  const char* text;
};
extern const OptionCheckBox OptionCheckBoxes[8];

// Every bit the panel shows; it gives back these bits only.
std::uint32_t panelPrefsBits();

// The panel's controls that follow a check box: each is enabled only while
// the box of its bit is checked.
enum class DependentControl { TitleSeconds, BigFont, TitleText, StopSeconds, StopSecondsLabel };
std::uint32_t enablingBit(DependentControl control);
bool controlEnabled(DependentControl control, std::uint32_t checkedBits);

// The text an empty title box shows; left unchanged it stores no title.
inline constexpr char TitlePlaceholder[] = "Title";

// What the panel's text boxes hold.
struct PanelBoxes {
  std::string titleSeconds;
  std::string stopSeconds;
  std::string repeatCount;
  std::string title;
};

// What the panel shows for options: each number held to its range, the
// placeholder for no title.
PanelBoxes panelBoxesFor(const RecordOptions& options);

// The options the panel gives back: prefs = the checked bits of the panel's
// boxes only; each number box that reads within its range; a box that is
// refused leaves the value before has; the title, none for the placeholder.
RecordOptions optionsFromPanel(const RecordOptions& before, std::uint32_t checkedBits, const PanelBoxes& boxes);

// The word the panel shows under its boxes: the refusal of the first box
// that is refused, else empty.
std::string panelRefusal(const PanelBoxes& boxes);

// The insert dialog's two number boxes, read together: the duration in ms
// and the darkening; accepted only when both are.
struct InsertBoxes {
  std::string seconds;
  std::string alpha;
};
struct InsertReading {
  bool durationAccepted = false;
  int durationMs = 0;
  bool alphaAccepted = false;
  double alpha = 0;
  std::string refusal;  // the first box's refusal, else empty
  bool accepted() const { return durationAccepted && alphaAccepted; }
};
InsertReading readInsertBoxes(const InsertBoxes& boxes);

// What the insert dialog's boxes show for the run's values.
InsertBoxes insertBoxesFor(int durationMs, double alpha);

// The insert dialog's Insert: one text frame of text on the pause snapshot,
// with the reading's duration and darkening (a negative alpha: a plain
// background), and one more in run.insertCount. False, inserting nothing,
// when the reading was refused or the snapshot is gone (the hot key resumed
// the recording while the dialog was open).
bool insertTextFrame(RecordingRun& run, const std::string& text, const InsertReading& reading);

}  // namespace vistrel
