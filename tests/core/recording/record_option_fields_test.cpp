// The options' one description: what a stored value becomes and shows as,
// what a typed one becomes or why it is refused, what the panel and the
// insert dialog give back, and the settings read back as they were saved.
#include "recording/record_option_fields.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "recording/ini_settings_file.h"
#include "recording/settings_store.h"
#include "recording/window_texts.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// Bitmap factory for runs that never draw: the tests here use only a run's numbers, texts and
// counters.
std::unique_ptr<PixelBitmap> noBitmaps(int, int) { return nullptr; }

// Gives each test a folder of its own, named after the test, and the path of a settings file in
// it. The file does not exist until the test calls write or saves settings. TearDown also runs
// after a failed ASSERT, so the folder does not outlive the test.
class SettingsFileCase : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("vistrel-fields-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    path = (folder / "vistrel.ini").string();
  }
  void TearDown() override {
    // With an error_code a failed removal is ignored instead of being thrown out of TearDown.
    std::error_code error;
    fs::remove_all(folder, error);
  }
  // Replaces the whole file, so nothing from an earlier case of the same test is left in it.
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  fs::path folder;
  std::string path;
};

// A stored value, what the recorder uses, and what its box shows.
TEST_F(SettingsFileCase, StoredNumbersAreHeldToTheirRangesAndShownAsUsed) {
  struct Case {
    // A reference and not a copy: the loop below tells the fields apart by their addresses.
    const NumberField& field;
    const char* stored;  // nullptr: the key is missing
    int used;
    const char* shown;
  };
  // A stored number is first held to int, then to the field's range, and only then shown:
  // "99999999999" becomes 3600000 and shows as 3600.0. The text has one decimal, halves rounded
  // up, so 1250 shows as 1.3. The default serves only a missing key: "abc" reads as 0 and is
  // raised to the minimum 1, not replaced by 8.
  const Case cases[] = {
      {TitleDurationField, "99999999999", 3600000, "3600.0"},  // not 14 days
      {TitleDurationField, "-5000", 0, "0.0"},
      {TitleDurationField, "-40", 0, "0.0"},  // never "-0.0"
      {TitleDurationField, "1750", 1750, "1.8"},
      {TitleDurationField, "1250", 1250, "1.3"},
      {TitleDurationField, nullptr, 1750, "1.8"},
      {StopAfterField, "-1", 1000, "1.0"},  // does not stop at the first frame
      {StopAfterField, "0", 1000, "1.0"},
      {StopAfterField, "61000", 61000, "61.0"},
      {StopAfterField, "99999999999", 604800000, "604800.0"},
      {StopAfterField, nullptr, 1000, "1.0"},
      {MaxFpsField, "-5", 1, "1"},  // not 4294967291
      {MaxFpsField, "0", 1, "1"},
      {MaxFpsField, "12", 12, "12"},
      {MaxFpsField, "99999999999", 1000, "1000"},
      {MaxFpsField, "2147483648", 1000, "1000"},  // not wrapped to a negative
      {MaxFpsField, "4294967301", 1000, "1000"},  // not wrapped to 5
      {MaxFpsField, "-2147483649", 1, "1"},
      {MaxFpsField, "abc", 1, "1"},
      {MaxFpsField, nullptr, 8, "8"},
      {GifRepeatCountField, "-5", 0, "0"},
      {GifRepeatCountField, "70000", 65535, "65535"},
      {GifRepeatCountField, "99999999999", 65535, "65535"},  // not 1215752191, nor endless
      {GifRepeatCountField, "3", 3, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field.settingsKey) + "=" + (c.stored ? c.stored : "(missing)"));
    // For a missing key the section header is still written, so that only the key is absent.
    write(c.stored ? std::string("[vistrel]\n") + c.field.settingsKey + "=" + c.stored + "\n" : "[vistrel]\n");
    // A new run for each case, so that a missing key shows the default and not the value loaded by
    // the case before.
    RecordingRun run(noBitmaps);
    loadSettings(IniSettingsFile(path), run);
    // Picks the member that the field describes. The last branch takes whatever is left, so a case
    // for another field needs its own branch here, or it would be checked against the repeat
    // count.
    const int used = &c.field == &MaxFpsField          ? run.maxfps
                     : &c.field == &TitleDurationField ? run.options.titlems
                     : &c.field == &StopAfterField     ? run.options.stopafter
                                                       : run.options.gifloopcnt;
    EXPECT_EQ(used, c.used);
    // The text is made from the value in use, not from the stored one, so the box and the recorder
    // cannot disagree.
    EXPECT_EQ(fieldText(c.field, used), c.shown);
  }
}

TEST_F(SettingsFileCase, WhatIsSavedLoadsBackAsItWas) {
  RecordingRun run(noBitmaps);
  run.maxfps = 15;
  run.options.prefs = RecordPrefs::TitleFrame | RecordPrefs::AutoStop | RecordPrefs::ExactColours;
  // This and the next two values are the upper ends of their ranges, so the holding done on
  // loading must leave an end itself unchanged.
  run.options.titlems = 3600000;
  run.options.stopafter = 604800000;
  run.options.gifloopcnt = 65535;
  run.options.title = "A title";
  ASSERT_TRUE(saveSettings(IniSettingsFile(path), WindowPlacement{10, 20, 650, 500}, run));
  RecordingRun back(noBitmaps);
  loadSettings(IniSettingsFile(path), back);
  EXPECT_EQ(back.maxfps, 15);
  EXPECT_EQ(back.options.prefs, run.options.prefs);
  EXPECT_EQ(back.options.titlems, 3600000);
  EXPECT_EQ(back.options.stopafter, 604800000);
  EXPECT_EQ(back.options.gifloopcnt, 65535);
  EXPECT_EQ(back.options.title, "A title");
  WindowPlacement placement;
  ASSERT_TRUE(loadWindowPlacement(IniSettingsFile(path), &placement));
  EXPECT_EQ(formatWindowPlacement(placement), "10 20 650 500");
}

// Unlike stored numbers, typed ones outside the range are refused, not moved to its nearest end.
// Text is scaled to the field's unit before the range is checked: "0.999" seconds is 999 ms, one
// below the stop time's 1000, and "-1.01" alpha is -101 hundredths, one below -100. Blanks around
// the number are allowed, but units, exponents, hexadecimal and a decimal comma are not.
TEST(RecordOptionFields, TypedNumbersAreTakenWithinTheirRangeOnly) {
  struct Case {
    const NumberField& field;
    const char* typed;
    bool accepted;
    int value;
  };
  const Case cases[] = {
      {TitleDurationField, "1.25", true, 1250},    {TitleDurationField, "2.3", true, 2300},  // exactly, not 2299
      {TitleDurationField, "0.0019", true, 1},                                               // truncated
      {TitleDurationField, " 2.5 ", true, 2500},   {TitleDurationField, ".5", true, 500},
      {TitleDurationField, "3.", true, 3000},      {TitleDurationField, "0", true, 0},
      {TitleDurationField, "-0", true, 0},         {TitleDurationField, "3600", true, 3600000},
      {TitleDurationField, "3600.001", false, 0},  {TitleDurationField, "-3", false, 0},
      {TitleDurationField, "2.5 sec", false, 0},   {TitleDurationField, "1e3", false, 0},
      {TitleDurationField, "0x10", false, 0},      {TitleDurationField, "inf", false, 0},
      {TitleDurationField, "1,5", false, 0},       {TitleDurationField, ".", false, 0},
      {TitleDurationField, "", false, 0},          {TitleDurationField, "99999999999999999999999", false, 0},
      {StopAfterField, "1", true, 1000},           {StopAfterField, "0.999", false, 0},
      {StopAfterField, "604800", true, 604800000}, {StopAfterField, "604800.1", false, 0},
      {InsertDurationField, "99999", false, 0},    {InsertDurationField, "-3", false, 0},
      {InsertDurationField, "abc", false, 0},      {InsertDurationField, "0", false, 0},
      {InsertDurationField, "0.1", true, 100},     {InsertDurationField, "0.66", true, 660},
      {InsertAlphaField, "0.25", true, 25},        {InsertAlphaField, "-1", true, -100},
      {InsertAlphaField, "-0.5", true, -50},       {InsertAlphaField, "1", true, 100},
      {InsertAlphaField, "1.5", false, 0},         {InsertAlphaField, "-1.01", false, 0},
      {GifRepeatCountField, "+12", true, 12},      {GifRepeatCountField, "65535", true, 65535},
      {GifRepeatCountField, "65536", false, 0},    {GifRepeatCountField, "70000", false, 0},
      {GifRepeatCountField, "-3", false, 0},       {GifRepeatCountField, "12.0", false, 0},
      {GifRepeatCountField, "12x", false, 0},      {MaxFpsField, "0", false, 0},
      {MaxFpsField, "1000", true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedNumber typed = readTypedNumber(c.field, c.typed);
    EXPECT_EQ(typed.accepted, c.accepted);
    // The value counts only when the number was accepted; for a refused one the test leaves it
    // open.
    if (c.accepted) {
      EXPECT_EQ(typed.value, c.value);
      EXPECT_EQ(typed.refusal, "");
    } else {
      // The refusal names the number and its range, and repeats what was typed.
      EXPECT_NE(typed.refusal.find(numberRangeText(c.field)), std::string::npos) << typed.refusal;
      // Only the opening quote and the first ten characters are looked for, because a refusal cuts
      // long input short. For the empty text that leaves just the quote.
      EXPECT_NE(typed.refusal.find("\"" + std::string(c.typed).substr(0, 10)), std::string::npos) << typed.refusal;
    }
  }
}

TEST(RecordOptionFields, RefusalsSayWhatTheBoxTakes) {
  EXPECT_EQ(readTypedNumber(GifRepeatCountField, "-3").refusal,
            "The repeat count takes a whole number from 0 to 65535 (0: endless), not \"-3\".");
  EXPECT_EQ(readTypedNumber(InsertDurationField, "abc").refusal,
            "The duration takes seconds from 0.1 to 3600, not \"abc\".");
  EXPECT_EQ(readTypedNumber(StopAfterField, "0.5").refusal,
            "The stop time takes seconds from 1 to 604800, not \"0.5\".");
  // Typed text of more than 20 characters is cut: 20 of these 23 are repeated, followed by three
  // dots.
  EXPECT_EQ(readTypedNumber(InsertAlphaField, "12345678901234567890123").refusal,
            "Alpha takes a number from -1 to 1 (below 0: a plain background), not \"12345678901234567890...\".");
}

// Each field's ends, shown, read back as themselves: a box showing a value
// held to its range never shows one that it would refuse.
TEST(RecordOptionFields, EveryRangesEndsShowAsTextTheyAccept) {
  for (const NumberField* field : {&MaxFpsField, &TitleDurationField, &StopAfterField, &GifRepeatCountField,
                                   &InsertDurationField, &InsertAlphaField}) {
    // The text of a seconds or alpha field keeps one decimal, so the ends of its range must be
    // whole tenths. The insert duration's minimum of 100 ms shows as 0.1 and reads back as 100,
    // whereas an end of 1250 would show as 1.3 and read back as 1300.
    for (int value : {field->minimum, field->maximum}) {
      const TypedNumber typed = readTypedNumber(*field, fieldText(*field, value));
      ASSERT_TRUE(typed.accepted) << fieldText(*field, value);
      EXPECT_EQ(typed.value, value);
    }
  }
  EXPECT_EQ(GifRepeatCountField.maximum, MaxGifRepeatCount);
  // A new run and new options must start from the fields' own defaults; changing one side alone
  // fails here.
  EXPECT_EQ(RecordingRun(noBitmaps).maxfps, MaxFpsField.defaultValue);
  EXPECT_EQ(RecordOptions().stopafter, StopAfterField.defaultValue);
  EXPECT_EQ(RecordOptions().titlems, TitleDurationField.defaultValue);
}

TEST(RecordOptionFields, ThePanelGivesBackWhatItAcceptsAndKeepsTheRest) {
  RecordOptions before;
  // All 32 bits are set, here and in the bits passed to optionsFromPanel, to show that only those
  // the panel has check boxes for come back.
  before.prefs = 0xFFFFFFFF;
  before.titlems = 2000;
  before.stopafter = 5000;
  before.gifloopcnt = 7;
  before.title = "old";
  const PanelBoxes shown = panelBoxesFor(before);
  EXPECT_EQ(shown.titleSeconds, "2.0");
  EXPECT_EQ(shown.stopSeconds, "5.0");
  EXPECT_EQ(shown.repeatCount, "7");
  EXPECT_EQ(shown.title, "old");
  EXPECT_EQ(panelRefusal(shown), "");

  // Refused boxes keep the old values; the word is the first box's.
  const PanelBoxes typed{"abc", "0.5", "70000", "Title"};
  const RecordOptions after = optionsFromPanel(before, 0xFFFFFFFF, typed);
  EXPECT_EQ(after.prefs, panelPrefsBits());
  // Pins the panel's bits as a number, because the line above would still hold if panelPrefsBits
  // itself changed.
  EXPECT_EQ(after.prefs, 0xFFu);
  EXPECT_EQ(after.titlems, 2000);
  EXPECT_EQ(after.stopafter, 5000);
  EXPECT_EQ(after.gifloopcnt, 7);
  EXPECT_EQ(after.title, "");
  // All three number boxes are refused here, yet only the first one's sentence is given. In the
  // next check the first two are in order, so the third one's is.
  EXPECT_EQ(panelRefusal(typed), readTypedNumber(TitleDurationField, "abc").refusal);
  EXPECT_EQ(panelRefusal(PanelBoxes{"1", "2", "x", ""}), readTypedNumber(GifRepeatCountField, "x").refusal);

  // The lowest accepted values are taken as real values: 0 seconds and a repeat count of 0 replace
  // the old 2000 and 7 and are not treated as empty boxes.
  const RecordOptions taken = optionsFromPanel(before, RecordPrefs::ExactColours, PanelBoxes{"0", "1.25", "0", "T"});
  EXPECT_EQ(taken.prefs, RecordPrefs::ExactColours);
  EXPECT_EQ(taken.titlems, 0);
  EXPECT_EQ(taken.stopafter, 1250);
  EXPECT_EQ(taken.gifloopcnt, 0);
  EXPECT_EQ(taken.title, "T");

  // Stored values out of range show as what will be used.
  RecordOptions wild;
  // Each value lies below its range and is held to the minimum before it is shown: a stop time of
  // -1 becomes 1000 ms and shows as 1.0, which the box would accept if it were given back
  // untouched.
  wild.titlems = -5000;
  wild.stopafter = -1;
  wild.gifloopcnt = -5;
  const PanelBoxes held = panelBoxesFor(wild);
  EXPECT_EQ(held.titleSeconds, "0.0");
  EXPECT_EQ(held.stopSeconds, "1.0");
  EXPECT_EQ(held.repeatCount, "0");
}

TEST(RecordOptionFields, ControlsFollowTheirCheckBoxes) {
  for (DependentControl control :
       {DependentControl::TitleSeconds, DependentControl::BigFont, DependentControl::TitleText}) {
    // The one bit alone enables the control, and with every other panel bit set but this one it
    // stays disabled, so no other check box has a say.
    EXPECT_TRUE(controlEnabled(control, RecordPrefs::TitleFrame));
    EXPECT_FALSE(controlEnabled(control, panelPrefsBits() & ~RecordPrefs::TitleFrame));
  }
  for (DependentControl control : {DependentControl::StopSeconds, DependentControl::StopSecondsLabel}) {
    EXPECT_TRUE(controlEnabled(control, RecordPrefs::AutoStop));
    EXPECT_FALSE(controlEnabled(control, panelPrefsBits() & ~RecordPrefs::AutoStop));
  }
}

TEST(RecordOptionFields, TheInsertBoxesAreAcceptedTogether) {
  const InsertBoxes shown = insertBoxesFor(1750, 0.5);
  EXPECT_EQ(shown.seconds, "1.8");
  EXPECT_EQ(shown.alpha, "0.5");
  // Rounded to one decimal, -0.04 is zero, and the sign has to go with the digits.
  EXPECT_EQ(insertBoxesFor(1750, -0.04).alpha, "0.0");  // never "-0.0"
  // An alpha of 7.0 is held to the upper end, 1, before it is shown.
  EXPECT_EQ(insertBoxesFor(99999999, 7.0).alpha, "1.0");

  InsertReading reading = readInsertBoxes(InsertBoxes{"0.66", "-1"});
  EXPECT_TRUE(reading.accepted());
  EXPECT_EQ(reading.durationMs, 660);
  // The field counts alpha in hundredths, so "-1" is read as -100 and handed on as -1.0.
  EXPECT_DOUBLE_EQ(reading.alpha, -1.0);
  reading = readInsertBoxes(InsertBoxes{"-3", "1.5"});
  EXPECT_FALSE(reading.accepted());
  EXPECT_FALSE(reading.durationAccepted);
  EXPECT_FALSE(reading.alphaAccepted);
  // With both boxes refused the duration's sentence is given. The alpha's appears only when the
  // duration is in order, as in the reading that follows.
  EXPECT_EQ(reading.refusal, readTypedNumber(InsertDurationField, "-3").refusal);
  reading = readInsertBoxes(InsertBoxes{"2", "1.5"});
  EXPECT_TRUE(reading.durationAccepted);
  EXPECT_EQ(reading.refusal, readTypedNumber(InsertAlphaField, "1.5").refusal);

  // A refused reading inserts nothing, whatever the run holds.
  RecordingRun run(noBitmaps);
  // This reading still holds an accepted duration of 2 seconds. The refused alpha alone must stop
  // the insert and leave the counter as it was.
  EXPECT_FALSE(insertTextFrame(run, "text", reading));
  EXPECT_EQ(run.insertCount, 0);
  EXPECT_EQ(insertButtonText(3), "Insert (3)");
}

}  // namespace
}  // namespace vistrel
