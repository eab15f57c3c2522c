// The save-file chooser under Wine: its argument rules, and both dialogs
// driven for real from a second thread (typing a name and confirming, or
// cancelling), with the panel template and a recording panel procedure.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "system/utf8_win32.h"
#include "system/windows_family.h"
#include "tests/windows/support/dialog_driver.h"
#include "tests/windows/support/scratch_directory.h"
#include "windows/resources/resource_ids.h"
#include "windows/support/save_dialog_rules.h"
#include "windows/support/save_file_chooser.h"
#include "windows/support/utf8_dialogs.h"

namespace vistrel {
namespace {

// Pure rules are checked first by direct calls; the remaining tests open real dialogs. There a
// request is filled in, a DialogDriver is constructed with the dialog's title and a callback, and
// the chooser call then blocks while the callback acts on the dialog. The driver must therefore
// exist before the chooser is called. Values read from the dialog are kept in captured locals and
// compared once it has closed. The panel procedure reports through the shared panelLog, which has
// to be reset before each count.
constexpr char Filter[] = "GIF files (*.gif)\0*.gif\0Vistrel files (*.vrl)\0*.vrl\0";

TEST(SaveDialogRules, NormalisesSeparatorsAndCollapsesRunsAfterADrive) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"C://records//a.gif", "C:\\records\\a.gif"},
      {"d:\\\\\\x\\\\y.vrl", "d:\\x\\y.vrl"},
      {"C:a//b", "C:a\\b"},
      {"records//a.gif", "records\\\\a.gif"},  // no drive: runs stay
      {"\\\\server\\share\\a.gif", "\\\\server\\share\\a.gif"},
      {"a.gif", "a.gif"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The rule rewrites its argument in place, so the literal is first copied into writable
    // storage.
    char buffer[64];
    std::strcpy(buffer, c.input);
    normaliseInitialFile(buffer);
    EXPECT_STREQ(buffer, c.expected) << c.input;
  }
}

// The separator itself belongs to neither part, and a name without one gives an empty folder, not
// a failure.
TEST(SaveDialogRules, SplitsTheProposedFileAtTheLastSeparator) {
  ProposedFile withFolder = splitProposedFile("C:\\records\\a.gif");
  EXPECT_EQ(withFolder.folder, "C:\\records");
  EXPECT_EQ(withFolder.name, "a.gif");
  ProposedFile bare = splitProposedFile("a.gif");
  EXPECT_EQ(bare.folder, "");
  EXPECT_EQ(bare.name, "a.gif");
}

TEST(SaveDialogRules, PicksTheFirstFileTypeWhosePatternHoldsTheExtension) {
  // Indexes count description and pattern pairs from 1, so 0 is free to mean that no pattern
  // matches. In Filter, "*.vrl" is in the second pair and gives 2; "GIF" matches "*.gif" because
  // case is ignored.
  EXPECT_EQ(fileTypeIndexFor(Filter, "vrl"), 2u);
  EXPECT_EQ(fileTypeIndexFor(Filter, "GIF"), 1u);
  EXPECT_EQ(fileTypeIndexFor(Filter, "png"), 0u);
  // Descriptions do not count, only patterns.
  EXPECT_EQ(fileTypeIndexFor("vrl and gif\0*.gif\0*.vrl\0*.vrl\0", "vrl"), 2u);
  EXPECT_EQ(fileTypeIndexFor(nullptr, "gif"), 0u);
}

TEST(SaveDialogRules, ReadsTheHeightOfBothTemplateLayouts) {
  HMODULE module = GetModuleHandleW(nullptr);
  // The type is an integer id packed into a pointer, not text, so the cast only adapts the pointer
  // type for the ANSI call.
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(IDD_RECORD_OPTIONS), reinterpret_cast<LPCSTR>(RT_DIALOG));
  ASSERT_NE(resource, nullptr);
  const void* panel = LockResource(LoadResource(module, resource));
  EXPECT_EQ(dialogTemplateHeight(panel, SizeofResource(module, resource)), 113);

  // A plain template: style, extended style, item count, x, y, cx, cy.
  unsigned char plain[24] = {};
  // Style, extended style and item count fill bytes 0 to 9, followed by four 16-bit fields: x at
  // 10, y at 12, cx at 14 and cy at 16. Setting the low bytes gives a width of 200 and a height of
  // 15; the different values would reveal a read of the wrong field.
  plain[14] = 200;
  plain[16] = 15;
  EXPECT_EQ(dialogTemplateHeight(plain, sizeof plain), 15);
  // The height fills bytes 16 and 17, so a size of 17 ends in the middle of it. The answer must be
  // -1, without a read past the given size.
  EXPECT_EQ(dialogTemplateHeight(plain, 17), -1);
  EXPECT_EQ(dialogTemplateHeight(nullptr, 0), -1);
}

TEST(SaveDialogRules, ReservesOnePlaceholderLinePerEightUnits) {
  struct Case {
    int height;
    int lines;
  };
  // The division rounds down: 93 / 8 gives 11 lines and 15 / 8 gives 1. Zero and negative heights
  // still give one line.
  const Case cases[] = {{93, 11}, {15, 1}, {16, 2}, {0, 1}, {-4, 1}};
  for (const Case& c : cases) {
    const std::string text = panelPlaceholderText(c.height);
    std::string expected = ".";
    // Line breaks stand between the dots, none after the last, so the loop starts at 1: two lines
    // are ".\n.".
    for (int line = 1; line < c.lines; ++line) expected += "\n.";
    EXPECT_EQ(text, expected) << c.height;
  }
}

// Records what the panel procedure saw, to show that the panel was created
// and destroyed before chooseSaveFile returned.
struct PanelLog {
  int created = 0;
  int destroyed = 0;
  HWND parent = nullptr;
} panelLog;

// Returning 0 for every message leaves it to the default dialog handling. Creation and destruction
// have separate counters, so a panel that is created twice or never destroyed shows up as such.
INT_PTR CALLBACK recordingPanelProc(HWND panel, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    ++panelLog.created;
    panelLog.parent = GetParent(panel);
  }
  if (message == WM_DESTROY) ++panelLog.destroyed;
  return 0;
}

// Runs every case through both dialogs.
class SaveFileChooser : public ::testing::TestWithParam<DialogKind> {
 protected:
  void SetUp() override {
    // The log is shared by the whole program, so counts from an earlier test would otherwise carry
    // over.
    panelLog = PanelLog{};
    // A marker text lets a test tell a result left alone from one that was emptied or overwritten.
    std::strcpy(result_, "unchanged");
    request_ = chooserTestRequest(title_.c_str(), scratch_.utf8().c_str(), Filter, "gif", result_, sizeof result_,
                                  recordingPanelProc);
  }
  // The request is read at the time of the call, so a test changes request_ first and then calls
  // this.
  bool choose() const { return chooseOnNewThread(request_, GetParam()); }

  // Widening char by char is correct only for ASCII, which the fixed prefix and the test names
  // are. A title with other characters would need a real conversion.
  std::wstring wideTitle() const { return std::wstring(title_.begin(), title_.end()); }

  // For a parameterised test the name includes the suffix "/Classic" or "/Shell", so the two runs
  // of one test have different titles for the driver to look for.
  const std::string title_ =
      std::string("Chooser test ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ScratchDirectory scratch_;
  SaveFileRequest request_;
  char result_[2048];
};

TEST_P(SaveFileChooser, ReturnsTheTypedNameAsUtf8WithTheDefaultExtension) {
  struct Case {
    const wchar_t* typed;
    const char* chosen;
  };
  // The first name checks the encoding: U+00E9 becomes the two bytes C3 A9. The second has no
  // extension and gets ".gif" from the request's default.
  const Case cases[] = {{L"\u00e9t\u00e9.gif", "\xC3\xA9t\xC3\xA9.gif"}, {L"clip", "clip.gif"}};
  for (const Case& c : cases) {
    // Both cases run within one SetUp, so without this reset the second would count two panels.
    panelLog = PanelLog{};
    bool chosen = false;
    {
      DialogDriver driver(wideTitle(), [&](HWND dialog) { DialogDriver::typeAndConfirm(dialog, c.typed); });
      chosen = choose();
      ASSERT_TRUE(driver.found());
    }
    EXPECT_TRUE(chosen) << c.chosen;
    EXPECT_EQ(std::string(result_), scratch_.utf8() + "\\" + c.chosen);
    EXPECT_EQ(panelLog.created, 1) << c.chosen;
    EXPECT_EQ(panelLog.destroyed, 1) << c.chosen;
  }
}

TEST_P(SaveFileChooser, CancellingReturnsFalseAndLeavesTheResult) {
  // Starts as the opposite of the expected answer, so the false checked below must come from the
  // chooser.
  bool chosen = true;
  {
    DialogDriver driver(wideTitle(), [](HWND dialog) {
      // Cancel once the panel is in, so that its destruction is seen too.
      waitFor([&] { return findDescendant(dialog, IDC_TITLE_SECONDS); });
      DialogDriver::cancel(dialog);
    });
    chosen = choose();
    ASSERT_TRUE(driver.found());
  }
  EXPECT_FALSE(chosen);
  EXPECT_STREQ(result_, "unchanged");
  EXPECT_EQ(panelLog.created, 1);
  EXPECT_EQ(panelLog.destroyed, 1);
}

TEST_P(SaveFileChooser, ProposesTheNormalisedInitialFileAndRestoresTheCurrentDirectory) {
  // The scratch folder written with doubled forward slashes.
  std::string messy;
  for (char c : scratch_.utf8()) messy += c == '\\' ? std::string("//") : std::string(1, c);
  messy += "//proposed.gif";
  // With no initial folder given, the folder has to come from the initial file's own path.
  request_.initialFolder = nullptr;
  request_.initialFile = messy.c_str();
  request_.keepCurrentDirectory = true;
  // Puts the directory back when the test ends, even if the chooser did not, so that a failure
  // here does not affect later tests.
  CurrentDirectoryGuard restore;
  char before[2048];
  ASSERT_TRUE(getCurrentDirectoryUtf8(before, sizeof before));

  std::wstring proposedName;
  bool chosen = false;
  {
    DialogDriver driver(wideTitle(), [&](HWND dialog) {
      // The proposal is read before confirming, as the edit control goes away with the dialog.
      proposedName = windowText(waitFor([&] { return fileNameEdit(dialog); }));
      DialogDriver::confirm(dialog);
    });
    chosen = choose();
    ASSERT_TRUE(driver.found());
  }
  EXPECT_TRUE(chosen);
  EXPECT_EQ(proposedName, L"proposed.gif");
  EXPECT_EQ(std::string(result_), scratch_.utf8() + "\\proposed.gif");
  char after[2048];
  ASSERT_TRUE(getCurrentDirectoryUtf8(after, sizeof after));
  EXPECT_STREQ(after, before);
}

TEST_P(SaveFileChooser, CutsAChosenPathThatDoesNotFitTheResult) {
  // Twelve bytes hold 11 characters and the terminator. The scratch folder's path is longer than
  // that, so the cut falls within the folder and the call still reports success.
  request_.resultSize = 12;
  {
    DialogDriver driver(wideTitle(), [](HWND dialog) { DialogDriver::typeAndConfirm(dialog, L"long-name.gif"); });
    EXPECT_TRUE(choose());
    ASSERT_TRUE(driver.found());
  }
  EXPECT_EQ(std::string(result_), scratch_.utf8().substr(0, 11));
}

// Runs every SaveFileChooser test once per dialog kind; the function supplies the readable suffix
// that also ends up in the window title.
INSTANTIATE_TEST_SUITE_P(BothDialogs, SaveFileChooser, ::testing::Values(DialogKind::Classic, DialogKind::Shell),
                         [](const ::testing::TestParamInfo<DialogKind>& info) {
                           return info.param == DialogKind::Classic ? "Classic" : "Shell";
                         });

// Folders nested under root, each at most 100 characters long, so that the
// folder's path is folderUnits long; created on disk.
std::wstring makeDeepFolder(const std::wstring& root, std::size_t folderUnits) {
  // One unit of the remaining room goes to the separator. From a root of 50 to a length of 240,
  // the first folder takes 100 letters (50 + 1 + 100 = 151) and the second 88 (151 + 1 + 88 =
  // 240). The loop condition keeps the unsigned subtraction from wrapping, and a name has at least
  // one letter.
  std::wstring path = root;
  while (path.size() < folderUnits) {
    const std::size_t room = folderUnits - path.size() - 1;
    path += L"\\" + std::wstring(room > 100 ? 100 : (room < 1 ? 1 : room), L'd');
    CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
  }
  return path;
}

std::string utf8Of(const std::wstring& text) {
  // A UTF-16 unit takes at most three bytes in UTF-8, and one more is for the terminator. The
  // length -1 makes the conversion write and count that terminator, which the resize then drops.
  std::string utf8(text.size() * 3 + 1, '\0');
  utf8.resize(
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr) -
      1);
  return utf8;
}

// The message box a dialog owns, with the texts of its static controls.
struct OwnedMessage {
  HWND box = nullptr;
  std::wstring text;
};

// Polls the windows of the dialog's own thread for a visible one that the dialog owns, then joins
// the texts of its static controls. If none appears before the wait ends, box stays null and text
// empty, so callers must check box.
OwnedMessage waitForOwnedMessage(HWND dialog) {
  OwnedMessage found;
  struct Search {
    HWND owner;
    HWND box;
  } search{dialog, nullptr};
  waitFor([&] {
    // Cleared for each poll so that a window found earlier is not reported again.
    search.box = nullptr;
    EnumThreadWindows(
        GetWindowThreadProcessId(dialog, nullptr),
        [](HWND window, LPARAM parameter) -> BOOL {
          auto* s = reinterpret_cast<Search*>(parameter);
          if (window == s->owner || GetWindow(window, GW_OWNER) != s->owner || !IsWindowVisible(window)) return TRUE;
          s->box = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.box;
  });
  found.box = search.box;
  // A null parent would make EnumChildWindows go through the top-level windows instead.
  if (found.box == nullptr) return found;
  EnumChildWindows(
      found.box,
      [](HWND window, LPARAM parameter) -> BOOL {
        wchar_t className[16];
        if (GetClassNameW(window, className, 16) > 0 && lstrcmpiW(className, L"Static") == 0) {
          *reinterpret_cast<std::wstring*>(parameter) += windowText(window);
        }
        // Goes on after a match, since the box can have several static controls.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found.text));
  return found;
}

// The classic dialog hands back at most MAX_PATH - 1 characters (Wine's
// faults on a longer typed path): the longest it holds comes back whole, and
// a longer one, typed whole or made long by the folder it is typed in, is
// refused with a message while the dialog stays open.
class ClassicSaveDialogPathLength : public SaveFileChooser {};

TEST_P(ClassicSaveDialogPathLength, TakesTheLongestPathWholeAndRefusesALongerOneWithAMessage) {
  const std::wstring deep = makeDeepFolder(scratch_.wide(), 240);
  // With a folder of 240, the separator, 14 letters and ".gif" make 240 + 1 + 14 + 4 = 259, which
  // is MAX_PATH less the terminator.
  const std::wstring longest = deep + L"\\" + std::wstring(259 - deep.size() - 5, L'n') + L".gif";
  ASSERT_EQ(longest.size(), 259u);
  {
    DialogDriver driver(wideTitle(), [&](HWND dialog) { DialogDriver::typeAndConfirm(dialog, longest); });
    EXPECT_TRUE(choose());
    ASSERT_TRUE(driver.found());
  }
  EXPECT_EQ(std::string(result_), utf8Of(longest));

  // Kept in a variable because the last case stores a pointer into it.
  const std::string deepUtf8 = utf8Of(deep);
  struct Case {
    const char* what;
    std::wstring typed;
    const char* folder;  // the folder the dialog shows
  };
  // For a folder of 240 the full paths are: 240 + 1 + 15 + 4 = 260; 257 as typed but 261 once
  // ".gif" is added; 1000 + 9 = 1009; and 240 + 1 + 34 = 275, although only 34 characters are
  // typed. The second and last cases fail if the check looks at the typed text alone.
  const Case cases[] = {
      {"one character more", deep + L"\\" + std::wstring(259 - deep.size() - 4, L'n') + L".gif", nullptr},
      {"without its extension, which the dialog adds", deep + L"\\" + std::wstring(259 - deep.size() - 3, L'n'),
       nullptr},
      {"far beyond the limit", makeDeepFolder(scratch_.wide(), 1000) + L"\\long.gif", nullptr},
      {"a short name in a deep folder", std::wstring(30, L'n') + L".gif", deepUtf8.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The accepted path above, or the previous case, has used the buffer.
    std::strcpy(result_, "unchanged");
    request_.initialFolder = c.folder != nullptr ? c.folder : scratch_.utf8().c_str();
    OwnedMessage message;
    bool dialogStayedOpen = false;
    bool chosen = true;
    {
      DialogDriver driver(wideTitle(), [&](HWND dialog) {
        HWND edit = waitFor([&] { return fileNameEdit(dialog); });
        // Sent, not posted, so the text is in place before the confirmation below is handled.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed.c_str()));
        // Posted, because the message box runs its own loop while the confirmation is being
        // handled: a sent message would not return until the box closed, and this thread is the
        // one that closes it.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        message = waitForOwnedMessage(dialog);
        if (message.box != nullptr) PostMessageW(message.box, WM_COMMAND, IDOK, 0);
        // Waits until the box is really gone; the dialog's handle serves only as a non-null sign
        // of success.
        waitFor([&] { return message.box != nullptr && !IsWindow(message.box) ? dialog : nullptr; });
        // Must be read before the cancel, which closes the dialog in any case.
        dialogStayedOpen = IsWindow(dialog) != FALSE;
        DialogDriver::cancel(dialog);
      });
      chosen = choose();
      ASSERT_TRUE(driver.found());
    }
    ASSERT_NE(message.box, nullptr) << "no message";
    EXPECT_NE(message.text.find(L"too long"), std::wstring::npos);
    EXPECT_NE(message.text.find(L"at most 259"), std::wstring::npos);
    EXPECT_TRUE(dialogStayedOpen);
    EXPECT_FALSE(chosen);
    EXPECT_STREQ(result_, "unchanged");
  }
}

// Without a panel the guard has a hook of its own; the dialog still answers
// an ordinary name and refuses a long one.
TEST_P(ClassicSaveDialogPathLength, GuardsADialogWithoutAPanel) {
  // The three panel fields are cleared together, so the request describes no panel at all.
  request_.instance = nullptr;
  request_.panelTemplate = nullptr;
  request_.panelProc = nullptr;
  {
    DialogDriver driver(wideTitle(), [](HWND dialog) { DialogDriver::typeAndConfirm(dialog, L"plain"); });
    EXPECT_TRUE(choose());
    ASSERT_TRUE(driver.found());
  }
  EXPECT_EQ(std::string(result_), scratch_.utf8() + "\\plain.gif");

  const std::wstring tooLong = makeDeepFolder(scratch_.wide(), 300) + L"\\long.gif";
  OwnedMessage message;
  {
    DialogDriver driver(wideTitle(), [&](HWND dialog) {
      SendMessageW(waitFor([&] { return fileNameEdit(dialog); }), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(tooLong.c_str()));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      message = waitForOwnedMessage(dialog);
      if (message.box != nullptr) PostMessageW(message.box, WM_COMMAND, IDOK, 0);
      waitFor([&] { return message.box != nullptr && !IsWindow(message.box) ? dialog : nullptr; });
      DialogDriver::cancel(dialog);
    });
    EXPECT_FALSE(choose());
    ASSERT_TRUE(driver.found());
  }
  EXPECT_NE(message.text.find(L"too long"), std::wstring::npos);
}

TEST_P(ClassicSaveDialogPathLength, ProposesOnlyTheNameOfAProposedPathTooLongToHold) {
  const std::string tooLong = utf8Of(makeDeepFolder(scratch_.wide(), 300)) + "\\proposed.gif";
  // The request still has the scratch folder as its initial folder, so the dialog has a place to
  // open in although the proposed path of 313 characters does not fit.
  request_.initialFile = tooLong.c_str();
  std::wstring proposedName;
  {
    DialogDriver driver(wideTitle(), [&](HWND dialog) {
      proposedName = windowText(waitFor([&] { return fileNameEdit(dialog); }));
      DialogDriver::cancel(dialog);
    });
    EXPECT_FALSE(choose());
    ASSERT_TRUE(driver.found());
  }
  EXPECT_EQ(proposedName, L"proposed.gif");
}

// The derived class makes a suite of its own, so these tests run for the classic dialog alone and
// the inherited fixture's tests are not repeated.
INSTANTIATE_TEST_SUITE_P(Classic, ClassicSaveDialogPathLength, ::testing::Values(DialogKind::Classic),
                         [](const ::testing::TestParamInfo<DialogKind>&) { return "Classic"; });

// The shell dialog's panel sits in the custom-control host that holds the
// placeholder, which is hidden; the host is held at 1000 pixels wide even
// when the dialog is resized.
TEST(ShellSaveDialogPanel, SitsInThePlaceholdersHostAtAThousandPixels) {
  ScratchDirectory scratch;
  char result[2048] = "unchanged";
  const SaveFileRequest request = chooserTestRequest("Chooser test shell panel layout", scratch.utf8().c_str(), Filter,
                                                     "vrl", result, sizeof result, recordingPanelProc);

  char hostClass[64] = {};
  int hostWidth = 0;
  int hostWidthAfterResize = 0;
  std::wstring placeholder;
  // Both flags start as the opposite of what is expected, so the checks cannot pass unless the
  // callback has set them.
  bool placeholderVisible = true;
  bool panelVisible = false;
  std::wstring fileType;
  {
    DialogDriver driver(L"Chooser test shell panel layout", [&](HWND dialog) {
      // Waiting for a control inside the panel shows that the panel exists; its parents then lead
      // to the panel and on to the host.
      HWND control = waitFor([&] { return findDescendant(dialog, IDC_TITLE_SECONDS); });
      HWND panel = GetParent(control);
      HWND host = GetParent(panel);
      GetClassNameA(host, hostClass, sizeof hostClass);
      RECT rect;
      GetWindowRect(host, &rect);
      hostWidth = rect.right - rect.left;
      // The placeholder is expected to be the first of the host's children in Z order, with the
      // panel after it.
      HWND first = GetWindow(host, GW_CHILD);
      placeholder = windowText(first);
      placeholderVisible = IsWindowVisible(first) != FALSE;
      panelVisible = IsWindowVisible(panel) != FALSE;
      fileType = windowText(findDescendant(dialog, 0x470));
      RECT dialogRect;
      GetWindowRect(dialog, &dialogRect);
      // Grows the dialog by 120 by 40 pixels. The zero position and null window are ignored
      // because of the two flags.
      SetWindowPos(dialog, nullptr, 0, 0, dialogRect.right - dialogRect.left + 120,
                   dialogRect.bottom - dialogRect.top + 40, SWP_NOMOVE | SWP_NOZORDER);
      GetWindowRect(host, &rect);
      hostWidthAfterResize = rect.right - rect.left;
      DialogDriver::cancel(dialog);
    });
    EXPECT_FALSE(chooseOnNewThread(request, DialogKind::Shell));
    ASSERT_TRUE(driver.found());
  }
  EXPECT_STRCASEEQ(hostClass, "FloatNotifySink");
  EXPECT_EQ(hostWidth, 1000);
  EXPECT_EQ(hostWidthAfterResize, 1000);
  // Fourteen dots, which is what one line per eight units gives for a height of 113.
  EXPECT_EQ(placeholder, L".\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.");
  EXPECT_FALSE(placeholderVisible);
  EXPECT_TRUE(panelVisible);
  // The default extension "vrl" selects the second filter entry, not the first.
  EXPECT_EQ(fileType, L"Vistrel files (*.vrl)");
}

// Older systems get GetSaveFileNameA with the record as it is, so a typed
// name comes back in the ANSI code page.
TEST(ClassicSaveDialogOnOlderSystems, ReturnsTheNameInTheAnsiCodePage) {
  // The expected byte E9 stands for é in code page 1252; under another page the comparison would
  // not hold.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << " is not Western";
  ScratchDirectory scratch;
  char result[2048] = "unchanged";
  const SaveFileRequest request = chooserTestRequest("Chooser test older system", scratch.utf8().c_str(), Filter, "gif",
                                                     result, sizeof result, nullptr);
  // The override is global, so it is set before the chooser starts and must be undone before the
  // test ends.
  overrideNtFamilyForTesting(false);
  bool chosen = false;
  {
    DialogDriver driver(L"Chooser test older system",
                        [](HWND dialog) { DialogDriver::typeAndConfirm(dialog, L"caf\u00e9.gif"); });
    chosen = chooseOnNewThread(request, DialogKind::Classic);
    // EXPECT rather than ASSERT, since an early return would skip the reset below and leave the
    // override on for later tests.
    EXPECT_TRUE(driver.found());
  }
  overrideNtFamilyForTesting(std::nullopt);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(std::string(result), scratch.utf8() + "\\caf\xE9.gif");
}

// Through the UTF-8 wrapper directly: the offsets the system reports in
// UTF-16 units come back as byte offsets into the UTF-8 path.
TEST(GetSaveFileNameUtf8, ReportsTheNameAndExtensionOffsetsInBytes) {
  ScratchDirectory scratch;
  char file[1024] = "";
  OPENFILENAME_NT4A record{};
  record.lStructSize = sizeof record;
  record.lpstrFilter = Filter;
  record.lpstrFile = file;
  record.nMaxFile = sizeof file;
  record.lpstrInitialDir = scratch.utf8().c_str();
  record.lpstrTitle = "Chooser test offsets \xC3\xA9";
  record.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  bool chosen = false;
  {
    DialogDriver driver(L"Chooser test offsets \u00e9",
                        [](HWND dialog) { DialogDriver::typeAndConfirm(dialog, L"\u00e9\u00e9\u00e9.gif"); });
    // The call blocks until the dialog closes; joining at once means that chosen and the record
    // are complete before they are read.
    std::thread thread([&] { chosen = getSaveFileNameUtf8(&record); });
    thread.join();
    EXPECT_TRUE(driver.found());
  }
  // The offsets mean something only after a successful call, so the test stops here otherwise.
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file), scratch.utf8() + "\\\xC3\xA9\xC3\xA9\xC3\xA9.gif");
  EXPECT_STREQ(file + record.nFileOffset, "\xC3\xA9\xC3\xA9\xC3\xA9.gif");
  // The three é take 3 UTF-16 units but 6 bytes. The extension thus starts 4 units after the start
  // of the name but 7 bytes after it, and an unconverted offset would point into the name.
  EXPECT_STREQ(file + record.nFileExtension, "gif");
}

}  // namespace
}  // namespace vistrel
