// The options' numbers, check boxes and panel rules. Numbers are read from
// boxes digit by digit into whole units, so that "2.3" seconds is 2300 ms
// exactly and the reading does not depend on the locale's decimal point.
#include "recording/record_option_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recording/recording_run.h"
#include "recording/window_texts.h"

namespace vistrel {

namespace {

// Compared by hand rather than through isspace, which depends on the locale and is undefined for a
// negative char, such as a UTF-8 byte where char is signed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Held far beyond every range, so that long runs of digits cannot overflow.
constexpr long long Saturated = 1000000000000000LL;

// Saturated is sticky: it is itself above the threshold, so further digits leave it there. Below
// the threshold, number * 10 + 9 still stays under Saturated, so no result exceeds it.
long long appendDigit(long long number, char digit) {
  return number >= Saturated / 10 ? Saturated : number * 10 + (digit - '0');
}

// The number the text holds in the field's units, truncated toward zero;
// false unless the whole text (blanks around it aside) is one.
bool parseUnits(const NumberField& field, const std::string& text, long long* units) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  std::size_t at = begin;
  bool negative = false;
  // A '-' in a whole-number field is not stepped over, so the digit loop finds nothing and "-1" is
  // refused there. Otherwise text[at++] both tests the sign and moves past it.
  if (at < end && (text[at] == '+' || (text[at] == '-' && field.decimals > 0))) negative = text[at++] == '-';
  long long whole = 0;
  // Set by a digit on either side of the point, so ".5" and "5." are numbers while "", "+" and "."
  // are not.
  bool digits = false;
  for (; at < end && isDigit(text[at]); ++at) {
    whole = appendDigit(whole, text[at]);
    digits = true;
  }
  long long fraction = 0;
  if (field.decimals > 0 && at < end && text[at] == '.') {
    ++at;
    // unitsPerShown is a power of ten: its first digit counts a tenth of
    // it, the next a hundredth, and digits beyond the unit are dropped.
    long long place = field.unitsPerShown;
    for (; at < end && isDigit(text[at]); ++at) {
      // With 1000 units per shown, "2.3456" adds 300, 40 and 5 to the fraction. At the fourth
      // digit place is 0, so the 6 adds nothing but is still consumed, and the text counts as read
      // to its end.
      place /= 10;
      fraction += (text[at] - '0') * place;
      digits = true;
    }
  }
  // Anything left over refuses the whole text, as in "5s", "1 2" or "2.3.4"; *units is then not
  // written.
  if (!digits || at != end) return false;
  // The division tests for overflow before the multiplication happens. A saturated magnitude is
  // far outside int, so the range check in readTypedNumber refuses it.
  const long long magnitude =
      whole >= Saturated / field.unitsPerShown ? Saturated : whole * field.unitsPerShown + fraction;
  *units = negative ? -magnitude : magnitude;
  return true;
}

long long powerOfTen(int exponent) {
  long long power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The magnitude of units / unitsPerShown with `decimals` digits after the
// point (none when decimals is 0).
std::string decimalText(long long units, int unitsPerShown, int decimals) {
  const bool negative = units < 0;
  // Negated as long long, so even the smallest int has a magnitude.
  const long long magnitude = negative ? -units : units;
  std::string text = std::to_string(magnitude / unitsPerShown);
  if (decimals > 0) {
    // The remainder is cut, not rounded: 1750 at 1000 units with one decimal gives 750 * 10 / 1000
    // = 7, so "1.7". fieldText therefore rounds before it calls this.
    std::string fraction = std::to_string(magnitude % unitsPerShown * powerOfTen(decimals) / unitsPerShown);
    // Puts back leading zeros: 50 of 1000 with three decimals is "50" and becomes "050". The
    // remainder is below unitsPerShown, so the digits never outnumber decimals and the subtraction
    // cannot wrap.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += "." + fraction;
  }
  // The minus is kept only when some digit other than 0 is shown.
  return negative && text.find_first_not_of("0.") != std::string::npos ? "-" + text : text;
}

// Counts the decimals that show one unit exactly: 1000 gives 3, 100 gives 2, 1 gives 0.
int decimalsOf(int unitsPerShown) {
  int decimals = 0;
  for (int units = unitsPerShown; units > 1; units /= 10) ++decimals;
  return decimals;
}

}  // namespace

int clampToField(const NumberField& field, long long value) {
  return static_cast<int>(std::clamp<long long>(value, field.minimum, field.maximum));
}

std::string fieldText(const NumberField& field, int value) {
  // Rounded half away from zero to the shown decimals.
  const long long units = clampToField(field, value);
  const long long step = field.unitsPerShown / powerOfTen(field.decimals);
  // For 1750 with a step of 100, (1750 + 50) / 100 * 100 is 1800, shown as "1.8". Division
  // truncates toward zero, so negative values need the half step subtracted: -5 with a step of 10
  // becomes -10.
  const long long rounded = step <= 1 ? units : (units + (units < 0 ? -step / 2 : step / 2)) / step * step;
  return decimalText(rounded, field.unitsPerShown, field.decimals);
}

std::string plainNumberText(const NumberField& field, int value) {
  std::string text = decimalText(value, field.unitsPerShown, decimalsOf(field.unitsPerShown));
  // Only text with a point is trimmed; otherwise a whole 10 would lose its zero. "3600.000"
  // becomes "3600." and then "3600".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

TypedNumber readTypedNumber(const NumberField& field, const std::string& text) {
  TypedNumber typed;
  long long units = 0;
  // The range is checked in 64 bits before the cast, so a huge number cannot wrap into the range.
  if (parseUnits(field, text, &units) && units >= field.minimum && units <= field.maximum) {
    typed.accepted = true;
    typed.value = static_cast<int>(units);
  } else {
    typed.refusal = numberRefusalText(field, text);
  }
  return typed;
}

// A bit without a row here is missing from panelPrefsBits, so optionsFromPanel would clear it.
const OptionCheckBox OptionCheckBoxes[8] = {
    {RecordPrefs::TitleFrame, PanelText::TitleFrame},   {RecordPrefs::ElapsedTime, PanelText::ElapsedTime},
    {RecordPrefs::MousePress, PanelText::MousePress},   {RecordPrefs::BigFont, PanelText::BigFont},
    {RecordPrefs::PauseHotkey, PanelText::PauseHotkey}, {RecordPrefs::GifTransparency, PanelText::GifTransparency},
    {RecordPrefs::AutoStop, PanelText::AutoStop},       {RecordPrefs::ExactColours, PanelText::ExactColours},
};

std::uint32_t panelPrefsBits() {
  std::uint32_t bits = 0;
  for (const OptionCheckBox& box : OptionCheckBoxes) bits |= box.bit;
  return bits;
}

std::uint32_t enablingBit(DependentControl control) {
  switch (control) {
    case DependentControl::TitleSeconds:
    case DependentControl::BigFont:
    case DependentControl::TitleText:
      return RecordPrefs::TitleFrame;
    case DependentControl::StopSeconds:
    case DependentControl::StopSecondsLabel:
      return RecordPrefs::AutoStop;
  }
  return 0;
}

// This governs enabling only: optionsFromPanel keeps the checked BigFont bit even while TitleFrame
// is unchecked.
bool controlEnabled(DependentControl control, std::uint32_t checkedBits) {
  return (checkedBits & enablingBit(control)) != 0;
}

PanelBoxes panelBoxesFor(const RecordOptions& options) {
  PanelBoxes boxes;
  boxes.titleSeconds = fieldText(TitleDurationField, options.titlems);
  boxes.stopSeconds = fieldText(StopAfterField, options.stopafter);
  boxes.repeatCount = fieldText(GifRepeatCountField, options.gifloopcnt);
  boxes.title = options.title.empty() ? std::string(TitlePlaceholder) : options.title;
  return boxes;
}

RecordOptions optionsFromPanel(const RecordOptions& before, std::uint32_t checkedBits, const PanelBoxes& boxes) {
  RecordOptions options = before;
  options.prefs = checkedBits & panelPrefsBits();
  // The rows refer to the members of the local copy, so an accepted number is written straight
  // into options.
  const struct {
    const NumberField& field;
    const std::string& text;
    int& value;
  } numbers[] = {
      {TitleDurationField, boxes.titleSeconds, options.titlems},
      {StopAfterField, boxes.stopSeconds, options.stopafter},
      {GifRepeatCountField, boxes.repeatCount, options.gifloopcnt},
  };
  for (const auto& number : numbers) {
    const TypedNumber typed = readTypedNumber(number.field, number.text);
    if (typed.accepted) number.value = typed.value;
  }
  // The comparison is exact, so a title typed as "Title" is also stored as none.
  options.title = boxes.title == TitlePlaceholder ? std::string() : boxes.title;
  return options;
}

std::string panelRefusal(const PanelBoxes& boxes) {
  for (const auto& [field, text] :
       {std::pair<const NumberField&, const std::string&>{TitleDurationField, boxes.titleSeconds},
        {StopAfterField, boxes.stopSeconds},
        {GifRepeatCountField, boxes.repeatCount}}) {
    const TypedNumber typed = readTypedNumber(field, text);
    if (!typed.accepted) return typed.refusal;
  }
  return std::string();
}

InsertReading readInsertBoxes(const InsertBoxes& boxes) {
  InsertReading reading;
  // Both boxes are read even if the first is refused, so each accepted flag holds by itself. A
  // refused box leaves its number at 0, which means nothing without the flag.
  const TypedNumber duration = readTypedNumber(InsertDurationField, boxes.seconds);
  const TypedNumber alpha = readTypedNumber(InsertAlphaField, boxes.alpha);
  reading.durationAccepted = duration.accepted;
  reading.durationMs = duration.value;
  reading.alphaAccepted = alpha.accepted;
  reading.alpha = alpha.value / static_cast<double>(InsertAlphaField.unitsPerShown);
  reading.refusal = !duration.accepted ? duration.refusal : alpha.refusal;
  return reading;
}

InsertBoxes insertBoxesFor(int durationMs, double alpha) {
  // Rounded because 0.29 * 100 falls just below 29 in a double and a plain cast would give 28.
  const long long alphaUnits = std::llround(alpha * InsertAlphaField.unitsPerShown);
  return InsertBoxes{fieldText(InsertDurationField, durationMs),
                     fieldText(InsertAlphaField, clampToField(InsertAlphaField, alphaUnits))};
}

bool insertTextFrame(RecordingRun& run, const std::string& text, const InsertReading& reading) {
  if (!reading.accepted() || !run.pauseSnapshot) return false;
  // Any negative alpha means the same plain background, and 1.0 is passed in its place, so the
  // renderer gets no negative alpha from here.
  const bool plainBackground = reading.alpha < 0;
  run.renderTextFrame(text.c_str(), reading.durationMs, plainBackground, run.pauseSnapshot->getWidth(),
                      run.pauseSnapshot->getHeight(), plainBackground ? 1.0 : reading.alpha);
  run.insertCount += 1;
  return true;
}

}  // namespace vistrel
