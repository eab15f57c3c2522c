// The record options panel inside the real save dialog under Wine: what it
// shows for a set of options, and what comes back after the user edits it
// and confirms or cancels.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "recording/record_options.h"
#include "tests/windows/support/dialog_driver.h"
#include "tests/windows/support/scratch_directory.h"
#include "windows/record_options_panel.h"
#include "windows/resources/resource_ids.h"
#include "windows/support/save_file_chooser.h"

namespace vistrel {
namespace {

// How runPanel closes the dialog. Either way the tests expect the panel's edits to end up in the
// options; the two differ in whether the chooser reports a chosen file.
enum class Outcome { Confirm, Cancel };

bool checked(HWND panel, int control) { return SendDlgItemMessageW(panel, control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool enabled(HWND panel, int control) { return IsWindowEnabled(GetDlgItem(panel, control)) != FALSE; }
std::wstring text(HWND panel, int control) { return windowText(GetDlgItem(panel, control)); }
// Replaces the whole text instead of sending keystrokes. The message is sent, not posted, and a
// single-line edit notifies its parent before the call returns, so a test may read the panel's
// reaction on the very next line.
void type(HWND panel, int control, const std::wstring& value) {
  SendDlgItemMessageW(panel, control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}
// BM_CLICK toggles the box and also sends the panel its BN_CLICKED; BM_SETCHECK would change the
// mark without the panel hearing of it.
void click(HWND panel, int control) { SendDlgItemMessageW(panel, control, BM_CLICK, 0, 0); }

// Opens the chooser with the panel editing options, lets act look at and
// change the panel, then confirms a new file name or cancels. The chooser
// runs on a thread of its own (with COM for the shell dialog).
void runPanel(RecordOptions& options, const std::function<void(HWND panel)>& act, Outcome outcome,
              DialogKind kind = DialogKind::Classic) {
  ScratchDirectory scratch;
  // The driver finds the dialog by its title, so the name of the running test is part of it. Test
  // names are C++ identifiers, hence plain ASCII, which is why the title can be widened byte by
  // byte below.
  const std::string title =
      std::string("Panel test ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  char result[2048] = "";
  const SaveFileRequest request =
      chooserTestRequest(title.c_str(), scratch.utf8().c_str(), "GIF files (*.gif)\0*.gif\0", "gif", result,
                         sizeof result, recordOptionsPanelProc);
  // The request carries only the dialog procedure, so the options reach the panel through this
  // call, which has to come before the dialog opens.
  setRecordOptionsPanelTarget(&options);
  bool chosen = false;
  {
    // The driver has to exist before the chooser opens: chooseOnNewThread returns only with the
    // user's choice, and this callback is what makes that choice.
    DialogDriver driver(std::wstring(title.begin(), title.end()), [&](HWND dialog) {
      // The panel is found through one of its controls: the title seconds box is its direct child,
      // so the box's parent is the panel whichever kind of dialog surrounds it.
      HWND panel = GetParent(waitFor([&] { return findDescendant(dialog, IDC_TITLE_SECONDS); }));
      // The controls exist before the panel fills them; the repeat count is
      // the last box it fills, and never with an empty text.
      const bool filled = waitFor([&]() -> HWND {
                            return GetWindowTextLengthW(GetDlgItem(panel, IDC_GIF_REPEAT_COUNT)) > 0 ? panel : nullptr;
                          }) != nullptr;
      // When the panel never fills, act is skipped but the dialog is still confirmed or cancelled,
      // so that the chooser can come back.
      if (filled) act(panel);
      if (outcome == Outcome::Confirm) {
        DialogDriver::typeAndConfirm(dialog, L"recording.gif");
      } else {
        DialogDriver::cancel(dialog);
      }
    });
    chosen = chooseOnNewThread(request, kind);
    ASSERT_TRUE(driver.found());
  }
  setRecordOptionsPanelTarget(nullptr);
  // The chooser's answer is checked for both outcomes: confirming has to report a file, cancelling
  // none.
  EXPECT_EQ(chosen, outcome == Outcome::Confirm);
}

// The boxes show tenths of a second, and the stored time is read back from that text. 1750 ms
// appears as "1.8" and returns as 1800 although nobody touched the box, while 2500 ms survives as
// "2.5". The empty title is shown as the placeholder "Title" and comes back empty.
TEST(RecordOptionsPanel, ShowsTheOptionsAndReturnsThemAtOneDecimal) {
  RecordOptions options;
  options.prefs =
      RecordPrefs::TitleFrame | RecordPrefs::MousePress | RecordPrefs::GifTransparency | RecordPrefs::ExactColours;
  options.titlems = 1750;
  options.stopafter = 2500;
  options.gifloopcnt = 3;
  // The controls exist only while the dialog is open, so act copies what it sees in here and the
  // expectations run after the dialog has closed.
  struct Shown {
    std::wstring titleSeconds, stopSeconds, titleText, repeatCount, exactColoursText, repeatLabel;
    bool boxes[8];
    bool titleControlsEnabled, stopControlsEnabled, webmVisible;
  } shown{};
  runPanel(
      options,
      [&](HWND panel) {
        shown.titleSeconds = text(panel, IDC_TITLE_SECONDS);
        shown.stopSeconds = text(panel, IDC_STOP_SECONDS);
        shown.titleText = text(panel, IDC_TITLE_TEXT);
        shown.repeatCount = text(panel, IDC_GIF_REPEAT_COUNT);
        // The order here has to match expectedBoxes below, which is compared index by index.
        const int boxes[] = {IDC_TITLE_FRAME,  IDC_BIG_FONT,         IDC_MOUSE_PRESS, IDC_ELAPSED_TIME,
                             IDC_PAUSE_HOTKEY, IDC_GIF_TRANSPARENCY, IDC_AUTO_STOP,   IDC_EXACT_COLOURS};
        for (int i = 0; i < 8; ++i) shown.boxes[i] = checked(panel, boxes[i]);
        shown.exactColoursText = text(panel, IDC_EXACT_COLOURS);
        shown.repeatLabel = text(panel, IDC_GIF_REPEAT_LABEL);
        // Joined with && because all three are expected to be enabled; the stop controls below use
        // || so that a single enabled one already fails the EXPECT_FALSE.
        shown.titleControlsEnabled =
            enabled(panel, IDC_TITLE_SECONDS) && enabled(panel, IDC_BIG_FONT) && enabled(panel, IDC_TITLE_TEXT);
        shown.stopControlsEnabled = enabled(panel, IDC_STOP_SECONDS) || enabled(panel, IDC_STOP_SECONDS_LABEL);
        shown.webmVisible = IsWindowVisible(GetDlgItem(panel, IDC_WEBM_OPTIONS)) != FALSE;
      },
      Outcome::Confirm);
  EXPECT_EQ(shown.titleSeconds, L"1.8");
  EXPECT_EQ(shown.stopSeconds, L"2.5");
  EXPECT_EQ(shown.titleText, L"Title");
  EXPECT_EQ(shown.repeatCount, L"3");
  const bool expectedBoxes[8] = {true, false, true, false, false, true, false, true};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shown.boxes[i], expectedBoxes[i]) << "box " << i;
  // The texts come from the core's table.
  EXPECT_EQ(shown.exactColoursText, L"Exact colours (24-bit .vrl)");
  EXPECT_EQ(shown.repeatLabel, L".GIF repeat count (0=infinite):");
  EXPECT_TRUE(shown.titleControlsEnabled);
  EXPECT_FALSE(shown.stopControlsEnabled);
  EXPECT_FALSE(shown.webmVisible);

  EXPECT_EQ(options.prefs, RecordPrefs::TitleFrame | RecordPrefs::MousePress | RecordPrefs::GifTransparency |
                               RecordPrefs::ExactColours);
  EXPECT_EQ(options.titlems, 1800);
  EXPECT_EQ(options.stopafter, 2500);
  EXPECT_EQ(options.title, "");
  EXPECT_EQ(options.gifloopcnt, 3);
}

// One control edited, the dialog confirmed, one field checked, and whether
// the panel said the number is refused.
struct RefusalCase {
  const char* name;
  int control;
  const wchar_t* typed;
  // Whether IDC_OPTIONS_PROBLEM is expected to hold a text right after typing.
  bool refused;
  // Looks at the options after the dialog was confirmed; for a refused number it expects the value
  // from before.
  std::function<void(const RecordOptions&)> check;
};

// Seconds become whole milliseconds by truncation: 0.0019 s is 1.9 ms and is stored as 1. A
// refused entry leaves the stored value itself alone, not its rounded display, so a title time of
// 1750 stays 1750 although the box had shown 1.8. The title's limit of an hour does not hold for
// the stop time, where a week, 604800000 ms, is accepted. The placeholder is compared with case:
// "Title" stores nothing, "title" is kept.
TEST(RecordOptionsPanel, ReadsEditedValuesBackByTheirRules) {
  // Before: title 1.8 s, stop 5 s, count 7.
  const RefusalCase cases[] = {
      {"1.25 s is 1250 ms", IDC_TITLE_SECONDS, L"1.25", false, [](auto& o) { EXPECT_EQ(o.titlems, 1250); }},
      {"2.3 s is 2300 ms", IDC_TITLE_SECONDS, L"2.3", false, [](auto& o) { EXPECT_EQ(o.titlems, 2300); }},
      {"0.0019 s truncates to 1", IDC_TITLE_SECONDS, L"0.0019", false, [](auto& o) { EXPECT_EQ(o.titlems, 1); }},
      {"a stop below a second is refused", IDC_STOP_SECONDS, L"0.5", true,
       [](auto& o) { EXPECT_EQ(o.stopafter, 5000); }},
      {"negative seconds are refused", IDC_STOP_SECONDS, L"-3", true, [](auto& o) { EXPECT_EQ(o.stopafter, 5000); }},
      {"text that is no number is refused", IDC_TITLE_SECONDS, L"abc", true,
       [](auto& o) { EXPECT_EQ(o.titlems, 1750); }},
      {"beyond an hour is refused", IDC_TITLE_SECONDS, L"1e300", true, [](auto& o) { EXPECT_EQ(o.titlems, 1750); }},
      {"trailing text is refused", IDC_TITLE_SECONDS, L" 2.5 sec", true, [](auto& o) { EXPECT_EQ(o.titlems, 1750); }},
      {"a week of stop time", IDC_STOP_SECONDS, L"604800", false, [](auto& o) { EXPECT_EQ(o.stopafter, 604800000); }},
      {"repeat count 12", IDC_GIF_REPEAT_COUNT, L"12", false, [](auto& o) { EXPECT_EQ(o.gifloopcnt, 12); }},
      {"repeat count 70000 is refused", IDC_GIF_REPEAT_COUNT, L"70000", true,
       [](auto& o) { EXPECT_EQ(o.gifloopcnt, 7); }},
      {"repeat count 0 is endless", IDC_GIF_REPEAT_COUNT, L"0", false, [](auto& o) { EXPECT_EQ(o.gifloopcnt, 0); }},
      {"minus sign keeps the old count", IDC_GIF_REPEAT_COUNT, L"-5", true,
       [](auto& o) { EXPECT_EQ(o.gifloopcnt, 7); }},
      {"empty count keeps the old count", IDC_GIF_REPEAT_COUNT, L"", true, [](auto& o) { EXPECT_EQ(o.gifloopcnt, 7); }},
      {"placeholder title stores none", IDC_TITLE_TEXT, L"Title", false, [](auto& o) { EXPECT_EQ(o.title, ""); }},
      {"other case is a real title", IDC_TITLE_TEXT, L"title", false, [](auto& o) { EXPECT_EQ(o.title, "title"); }},
      {"title lines and UTF-8", IDC_TITLE_TEXT, L"\u00e9t\u00e9\r\n2026", false,
       [](auto& o) { EXPECT_EQ(o.title, "\xC3\xA9t\xC3\xA9\r\n2026"); }},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh options for every case, so that a value accepted in one cannot pass for a kept value
    // in the next. The title time is left at its default, which is the 1750 that the refused cases
    // expect back.
    RecordOptions options;
    // Enables the title controls. AutoStop stays off, so the stop cases write into a disabled box;
    // WM_SETTEXT still reaches it, and its value is expected back all the same.
    options.prefs = RecordPrefs::TitleFrame;
    options.title = "old";
    options.stopafter = 5000;
    options.gifloopcnt = 7;
    std::wstring word;
    runPanel(
        options,
        [&](HWND panel) {
          type(panel, c.control, c.typed);
          // Read before confirming: the refusal has to show while the user is still typing.
          word = text(panel, IDC_OPTIONS_PROBLEM);
        },
        Outcome::Confirm);
    c.check(options);
    // A refused number says so under the boxes; an accepted one says nothing.
    EXPECT_EQ(!word.empty(), c.refused);
  }
}

// A refusal is not final: the message quotes the typed text, disappears once a valid number
// replaces it, and the later number is the one stored.
TEST(RecordOptionsPanel, SaysWhyATypedNumberIsNotUsed) {
  RecordOptions options;
  std::wstring word, cleared;
  runPanel(
      options,
      [&](HWND panel) {
        type(panel, IDC_GIF_REPEAT_COUNT, L"-3");
        word = text(panel, IDC_OPTIONS_PROBLEM);
        type(panel, IDC_GIF_REPEAT_COUNT, L"3");
        cleared = text(panel, IDC_OPTIONS_PROBLEM);
      },
      Outcome::Confirm);
  EXPECT_EQ(word, L"The repeat count takes a whole number from 0 to 65535 (0: endless), not \"-3\".");
  EXPECT_EQ(cleared, L"");
  EXPECT_EQ(options.gifloopcnt, 3);
}

// Starting with all 32 bits set shows which ones the panel owns. The upper 24 have no check box
// and are dropped, the low eight come back from the boxes, and the one click takes ElapsedTime out
// of them.
TEST(RecordOptionsPanel, StoresOnlyTheBitsOfItsCheckBoxes) {
  RecordOptions options;
  options.prefs = 0xFFFFFFFF;
  runPanel(
      options, [](HWND panel) { click(panel, IDC_ELAPSED_TIME); }, Outcome::Confirm);
  EXPECT_EQ(options.prefs, 0xFFu & ~RecordPrefs::ElapsedTime);
}

// Cancelling gives up the file, not the edits: one box switched off, another switched on and both
// times have to arrive just as after a confirm.
TEST(RecordOptionsPanel, CancellingKeepsTheChanges) {
  RecordOptions options;
  options.prefs = RecordPrefs::ElapsedTime;
  runPanel(
      options,
      [](HWND panel) {
        type(panel, IDC_TITLE_SECONDS, L"4");
        click(panel, IDC_ELAPSED_TIME);
        click(panel, IDC_AUTO_STOP);
        type(panel, IDC_STOP_SECONDS, L"30");
      },
      Outcome::Cancel);
  EXPECT_EQ(options.prefs, RecordPrefs::AutoStop);
  EXPECT_EQ(options.titlems, 4000);
  EXPECT_EQ(options.stopafter, 30000);
}

TEST(RecordOptionsPanel, TitleFrameBoxEnablesItsControlsWithoutLosingTheirValues) {
  RecordOptions options;
  options.prefs = RecordPrefs::TitleFrame | RecordPrefs::BigFont;
  options.titlems = 2000;
  options.title = "Hi";
  // These start out opposite to what is expected, so the test cannot pass if act never runs.
  bool enabledAfterUncheck = true;
  bool enabledAfterRecheck = false;
  bool focusOnTitle = false;
  DWORD selectionStart = 1, selectionEnd = 0;
  runPanel(
      options,
      [&](HWND panel) {
        click(panel, IDC_TITLE_FRAME);
        enabledAfterUncheck =
            enabled(panel, IDC_TITLE_SECONDS) || enabled(panel, IDC_BIG_FONT) || enabled(panel, IDC_TITLE_TEXT);
        click(panel, IDC_TITLE_FRAME);
        enabledAfterRecheck =
            enabled(panel, IDC_TITLE_SECONDS) && enabled(panel, IDC_BIG_FONT) && enabled(panel, IDC_TITLE_TEXT);
        GUITHREADINFO info{};
        // GetGUIThreadInfo fails unless the size is filled in first.
        info.cbSize = sizeof info;
        // Focus belongs to the thread that owns the panel, so it is asked for by that thread's id;
        // GetFocus would answer for the calling thread only.
        GetGUIThreadInfo(GetWindowThreadProcessId(panel, nullptr), &info);
        focusOnTitle = info.hwndFocus == GetDlgItem(panel, IDC_TITLE_TEXT);
        SendDlgItemMessageW(panel, IDC_TITLE_TEXT, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
                            reinterpret_cast<LPARAM>(&selectionEnd));
        // The third click leaves the box off at confirmation. TitleFrame is then gone from the
        // prefs, while the big font, the 2000 ms and "Hi" have to survive in their disabled
        // controls.
        click(panel, IDC_TITLE_FRAME);
      },
      Outcome::Confirm);
  EXPECT_FALSE(enabledAfterUncheck);
  EXPECT_TRUE(enabledAfterRecheck);
  EXPECT_TRUE(focusOnTitle);
  EXPECT_EQ(selectionStart, 0u);  // the whole title is selected
  // EM_GETSEL reports the position after the last selected character, so 2 covers both letters of
  // "Hi".
  EXPECT_EQ(selectionEnd, 2u);
  EXPECT_EQ(options.prefs, RecordPrefs::BigFont);
  EXPECT_EQ(options.titlems, 2000);
  EXPECT_EQ(options.title, "Hi");
}

TEST(RecordOptionsPanel, AutoStopBoxEnablesTheStopTime) {
  RecordOptions options;
  bool enabledBefore = true;
  bool enabledAfter = false;
  runPanel(
      options,
      [&](HWND panel) {
        // With || before the click and && after it, the label and the box have to change together.
        enabledBefore = enabled(panel, IDC_STOP_SECONDS) || enabled(panel, IDC_STOP_SECONDS_LABEL);
        click(panel, IDC_AUTO_STOP);
        enabledAfter = enabled(panel, IDC_STOP_SECONDS) && enabled(panel, IDC_STOP_SECONDS_LABEL);
      },
      Outcome::Confirm);
  EXPECT_FALSE(enabledBefore);
  EXPECT_TRUE(enabledAfter);
  EXPECT_EQ(options.prefs, RecordPrefs::AutoStop);
}

// In the shell dialog the panel is a modeless child made from the same
// template; it edits and writes back the same way.
TEST(RecordOptionsPanel, WorksInsideTheShellDialogToo) {
  RecordOptions options;
  std::wstring shownTitle;
  runPanel(
      options,
      [&](HWND panel) {
        // Read before anything is typed, so this is the placeholder shown for an empty title.
        shownTitle = text(panel, IDC_TITLE_TEXT);
        click(panel, IDC_TITLE_FRAME);
        type(panel, IDC_TITLE_TEXT, L"\u00e9t\u00e9");
        type(panel, IDC_GIF_REPEAT_COUNT, L"5");
      },
      Outcome::Confirm, DialogKind::Shell);
  EXPECT_EQ(shownTitle, L"Title");
  EXPECT_EQ(options.prefs, RecordPrefs::TitleFrame);
  // The panel's UTF-16 text is stored as UTF-8: each accented letter takes two bytes, so three
  // characters become five bytes.
  EXPECT_EQ(options.title, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(options.gifloopcnt, 5);
  // Never edited: the default of 1750 ms was shown as 1.8 and read back from that text.
  EXPECT_EQ(options.titlems, 1800);
}

}  // namespace
}  // namespace vistrel
