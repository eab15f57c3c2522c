// The record options panel and the insert dialog on a real GTK, on an Xvfb
// server of the test's own: what they show for the options they are given,
// what they give back, and the rules between their controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "raster/memory_bitmap.h"
#include "tests/x11/private_x_server.h"
#include "gtk/insert_dialog.h"
#include "gtk/record_options_panel.h"

namespace vistrel {
namespace {

// GTK can be set up once per process, so one server serves every case.
class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<testing::PrivateXServer>("640x480x24");
    // With no server, ready stays false, and each test here checks it first and skips itself.
    if (server->name().empty()) return;
    // GDK looks at DISPLAY and at the allowed backends when it opens its display, so all of this
    // has to come before gtk_init_check. The last argument, 1, replaces a DISPLAY inherited from
    // the desktop; without it the widgets would open there.
    setenv("DISPLAY", server->name().c_str(), 1);
    // Settings stay in this process's memory, so the user's own are neither read nor changed.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    gdk_set_allowed_backends("x11");
    ready = gtk_init_check(nullptr, nullptr);
  }
  void TearDown() override { server.reset(); }

  // Static, so that the tests can ask without holding the environment object.
  static bool ready;
  std::unique_ptr<testing::PrivateXServer> server;
};
bool GtkEnvironment::ready = false;

// The variable exists for its initializer: the environment has to be registered before the tests
// run, and googletest then owns and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

// GTK owns the returned characters and may free them at the next edit, so the helper hands back a
// copy.
std::string entryText(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }
// GTK emits the entry's "changed" signal during this call, so the tests can look at the effects
// right away without running a main loop.
void setEntry(GtkWidget* entry, const char* text) { gtk_entry_set_text(GTK_ENTRY(entry), text); }
bool checked(GtkWidget* box) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)) != FALSE; }
void setChecked(GtkWidget* box, bool on) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), on); }
bool sensitive(GtkWidget* widget) { return gtk_widget_get_sensitive(widget) != FALSE; }
void setText(GtkWidget* view, const char* text) {
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text, -1);
}

TEST(RecordOptionsPanel, ShowsTheOptionsAndGivesThemBackAtTheirShownPrecision) {
  if (!GtkEnvironment::ready) GTEST_SKIP() << "no X server";
  RecordOptions options;
  options.prefs = RecordPrefs::TitleFrame | RecordPrefs::GifTransparency | 0x100;  // an unknown bit too
  options.titlems = 1750;
  options.stopafter = 2500;
  options.gifloopcnt = 3;
  RecordOptionsPanel panel(options);
  EXPECT_TRUE(checked(panel.titleFrame));
  EXPECT_TRUE(checked(panel.transparency));
  EXPECT_FALSE(checked(panel.autoStop));
  EXPECT_EQ(entryText(panel.titleSeconds), "1.8");
  EXPECT_EQ(entryText(panel.stopSeconds), "2.5");
  EXPECT_EQ(entryText(panel.repeatCount), "3");
  EXPECT_EQ(textViewText(panel.titleText, 100), "Title");
  // The stop time follows its check box; the title's controls follow theirs.
  EXPECT_FALSE(sensitive(panel.stopSeconds));
  EXPECT_FALSE(sensitive(panel.stopSecondsLabel));
  EXPECT_TRUE(sensitive(panel.titleSeconds));
  EXPECT_TRUE(sensitive(panel.bigFont));

  // The copy still carries the unknown bit 0x100, so the check on prefs below also shows that
  // readInto replaces the old bits and does not merge into them.
  RecordOptions back = options;
  panel.readInto(back);
  // Only the panel's bits survive; 1750 ms was shown as 1.8 s; the
  // placeholder is no title.
  EXPECT_EQ(back.prefs, RecordPrefs::TitleFrame | RecordPrefs::GifTransparency);
  EXPECT_EQ(back.titlems, 1800);
  // The stop time is read back although its box is unchecked and its entry disabled.
  EXPECT_EQ(back.stopafter, 2500);
  EXPECT_EQ(back.title, "");
  EXPECT_EQ(back.gifloopcnt, 3);
}

std::string labelText(GtkWidget* label) { return gtk_label_get_text(GTK_LABEL(label)); }

TEST(RecordOptionsPanel, RefusesTypedNumbersOutsideTheirRangesWithAWord) {
  if (!GtkEnvironment::ready) GTEST_SKIP() << "no X server";
  struct Case {
    const char* repeat;
    int repeatBack;  // with 7 before
    const char* stop;
    int stopBack;  // with 5000 before
    const char* title;
    const char* titleBack;
    const char* word;  // the start of the refusal shown, "" for none
  };
  // A refused entry leaves the option as it was: 70000 keeps the 7, while 1.25 in the same row is
  // stored as 1250. Where both numbers are bad, as with "abc" and "x", the refusal shown is that
  // of the stop time, which is edited last. Only the exact placeholder "Title" counts as no title;
  // "title" is kept. Spaces around 12 are accepted, the exponent form 3e1 is not.
  const Case cases[] = {
      {"70000", 7, "1.25", 1250, "Title", "", "The repeat count takes"},
      {"0", 0, "0.0005", 5000, "title", "title", "The stop time takes"},
      {"-3", 7, "2", 2000, "Hello\nthere", "Hello\nthere", "The repeat count takes"},
      {"abc", 7, "x", 5000, "", "", "The stop time takes"},
      {" 12 ", 12, "3e1", 5000, "T\xc3\xa9", "T\xc3\xa9", "The stop time takes"},
      {"65535", 65535, "604800", 604800000, "", "", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.repeat);
    RecordOptions options;
    options.gifloopcnt = 7;
    options.stopafter = 5000;
    RecordOptionsPanel panel(options);
    EXPECT_EQ(labelText(panel.refusal), "");
    setEntry(panel.repeatCount, test.repeat);
    setEntry(panel.stopSeconds, test.stop);
    setText(panel.titleText, test.title);
    // rfind with position 0 can match only at the very start, so this asks whether the refusal
    // begins with the word.
    EXPECT_EQ(labelText(panel.refusal).rfind(test.word, 0), 0u) << labelText(panel.refusal);
    panel.readInto(options);
    EXPECT_EQ(options.gifloopcnt, test.repeatBack);
    EXPECT_EQ(options.stopafter, test.stopBack);
    EXPECT_EQ(options.title, test.titleBack);
  }
}

// Negative stored values are corrected as the panel is filled, without a refusal: the title time
// and the repeat count become 0, but a stop time of -1 becomes a full second. Reading back then
// stores the corrected numbers.
TEST(RecordOptionsPanel, StoredValuesOutOfRangeShowAsWhatWillBeUsed) {
  if (!GtkEnvironment::ready) GTEST_SKIP() << "no X server";
  RecordOptions options;
  options.titlems = -5000;
  options.stopafter = -1;
  options.gifloopcnt = -5;
  RecordOptionsPanel panel(options);
  EXPECT_EQ(entryText(panel.titleSeconds), "0.0");
  EXPECT_EQ(entryText(panel.stopSeconds), "1.0");
  EXPECT_EQ(entryText(panel.repeatCount), "0");
  EXPECT_EQ(labelText(panel.refusal), "");
  panel.readInto(options);
  EXPECT_EQ(options.titlems, 0);
  EXPECT_EQ(options.stopafter, 1000);
  EXPECT_EQ(options.gifloopcnt, 0);
}

TEST(RecordOptionsPanel, EachCheckBoxStoresItsBitAndTheTitlesControlsFollowTheirBox) {
  if (!GtkEnvironment::ready) GTEST_SKIP() << "no X server";
  RecordOptions options;
  RecordOptionsPanel panel(options);
  EXPECT_FALSE(sensitive(panel.titleSeconds));
  EXPECT_FALSE(sensitive(panel.titleText));
  const std::pair<GtkWidget*, std::uint32_t> boxes[] = {
      {panel.titleFrame, RecordPrefs::TitleFrame},   {panel.bigFont, RecordPrefs::BigFont},
      {panel.mousePress, RecordPrefs::MousePress},   {panel.elapsedTime, RecordPrefs::ElapsedTime},
      {panel.pauseHotkey, RecordPrefs::PauseHotkey}, {panel.transparency, RecordPrefs::GifTransparency},
      {panel.autoStop, RecordPrefs::AutoStop},       {panel.exactColours, RecordPrefs::ExactColours},
  };
  for (const auto& [box, bit] : boxes) {
    setChecked(box, true);
    panel.readInto(options);
    // Equality rather than a mask test: the box must set its own bit and no other. That holds only
    // because each pass unchecks its box again at the end.
    EXPECT_EQ(options.prefs, bit);
    setChecked(box, false);
  }
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(panel.exactColours)), "Exact colours (24-bit .vrl)");
  EXPECT_TRUE(sensitive(panel.exactColours));
  setChecked(panel.titleFrame, true);
  EXPECT_TRUE(sensitive(panel.titleSeconds));
  EXPECT_TRUE(sensitive(panel.bigFont));
  EXPECT_TRUE(sensitive(panel.titleText));
  // Unchecked again: the controls are disabled but keep their values, and a
  // checked "Big font" is still stored.
  setChecked(panel.bigFont, true);
  setChecked(panel.titleFrame, false);
  EXPECT_FALSE(sensitive(panel.bigFont));
  panel.readInto(options);
  EXPECT_EQ(options.prefs, RecordPrefs::BigFont);
  setChecked(panel.autoStop, true);
  EXPECT_TRUE(sensitive(panel.stopSeconds));
}

std::unique_ptr<PixelBitmap> memoryBitmap(int width, int height) {
  return std::make_unique<MemoryBitmap>(width, height, 4);
}

TEST(InsertDialog, TheBoxesAreReadBackAsTheyChangeAndInsertCountsItsFrames) {
  if (!GtkEnvironment::ready) GTEST_SKIP() << "no X server";
  // A writable array, because mkdtemp replaces the X's in place.
  char folder[] = "/tmp/vistrel-insert-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  RecordingRun run(memoryBitmap);
  run.lastfn = std::string(folder) + "/insert.gif";
  // The times are plain arguments, so the test plays the clock: start at 1000, pause at 1200,
  // resume and end at 2000.
  ASSERT_FALSE(run.start(64, 48, 1000).any);
  run.pause(1200);
  // Inserting needs this snapshot, which can be had only during the pause.
  ASSERT_TRUE(run.takePauseSnapshot());
  {
    InsertDialog dialog(nullptr, run);
    // Filling the boxes already stores what they show.
    EXPECT_EQ(entryText(dialog.seconds), "1.8");
    EXPECT_EQ(entryText(dialog.alpha), "0.5");
    EXPECT_EQ(run.insertDurationMs, 1800);
    EXPECT_EQ(run.insertAlpha, 0.5);
    EXPECT_EQ(labelText(dialog.refusal), "");
    // The order matters: 1.5 and x are refused, so the run still holds the 0.25 accepted just
    // before them.
    for (const auto& [text, alpha] : {std::pair{"-1", -1.0}, {"0.25", 0.25}, {"1.5", 0.25}, {"x", 0.25}}) {
      setEntry(dialog.alpha, text);
      EXPECT_EQ(run.insertAlpha, alpha) << text;
    }
    EXPECT_EQ(labelText(dialog.refusal).rfind("Alpha takes", 0), 0u) << labelText(dialog.refusal);
    setEntry(dialog.alpha, "0.25");
    EXPECT_EQ(labelText(dialog.refusal), "");

    setText(dialog.text, "Hello");
    dialog.insert();
    // No text is typed again before the second insert, and it counts all the same.
    dialog.insert();
    EXPECT_EQ(run.insertCount, 2);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(dialog.insertButton)), "Insert (2)");
    EXPECT_EQ(textViewText(dialog.text, 100), "");
    // A duration that is no number, negative or too long inserts nothing
    // and says why; the run keeps the last one accepted.
    for (const char* seconds : {"abc", "-3", "99999", "", "0"}) {
      setEntry(dialog.seconds, seconds);
      setText(dialog.text, "kept");
      dialog.insert();
      EXPECT_EQ(run.insertCount, 2) << seconds;
      EXPECT_EQ(run.insertDurationMs, 1800) << seconds;
      EXPECT_EQ(labelText(dialog.refusal).rfind("The duration takes seconds from 0.1 to 3600", 0), 0u)
          << labelText(dialog.refusal);
      EXPECT_EQ(textViewText(dialog.text, 100), "kept");
    }
    // Typing stores the value as typed, 660 ms, not rounded to the one decimal a newly opened
    // dialog shows.
    setEntry(dialog.seconds, "0.66");
    EXPECT_EQ(run.insertDurationMs, 660);
  }
  {
    // The values outlive the dialog; the count goes on within the pause.
    InsertDialog again(nullptr, run);
    EXPECT_EQ(entryText(again.seconds), "0.7");
    // The stored 0.25 is shown rounded half up; printf's "%.1f" would give 0.2, as 0.25 is an
    // exact tie in binary.
    EXPECT_EQ(entryText(again.alpha), "0.3");
    // Opening the dialog stores what it shows, so 660 has become 700 without any typing.
    EXPECT_EQ(run.insertDurationMs, 700);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(again.insertButton)), "Insert (2)");
  }
  run.resume(2000);
  {
    InsertDialog resumed(nullptr, run);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(resumed.insertButton)), "Insert (0)");
    // A valid duration, so that the missing snapshot is the only thing left to stop the insert.
    setEntry(resumed.seconds, "2");
    // Resumed meanwhile: the snapshot is gone and Insert does nothing.
    resumed.insert();
    EXPECT_EQ(run.insertCount, 0);
  }
  EXPECT_FALSE(run.end(2000).any);
  // The recording has to go first, since rmdir removes only an empty folder.
  std::remove(run.lastfn.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace vistrel
