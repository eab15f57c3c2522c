// DialogResizer on a real dialog under Wine: controls follow the client size
// by their anchor factors (moved in one batch, or one by one on older
// systems), and only the background no visible control covers is
// invalidated.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "system/windows_family.h"
#include "windows/support/dialog_resizer.h"
#include "windows/support/unique_handle.h"

namespace vistrel {
namespace {

// Lays out real dialogs with DialogResizer and compares where the controls end up, and what is
// left to repaint, with worked-out rectangles. A test creates a dialog, gives it to init, which
// takes the reference size, registers controls with one factor per edge, changes the dialog's size
// and then calls resize, which moves the controls. Nothing here forwards WM_SIZE to the resizer,
// so a size change has no effect on the controls until that call. The dialog procedure handles
// only WM_INITDIALOG and leaves the rest to the system.
INT_PTR CALLBACK plainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A borderless dialog, so that its client size is its window size.
UniqueWindow createDialog(int width, int height) {
  // A dialog template in memory must be followed by its menu, window class and title. Three zero
  // words mean no menu, the standard dialog class and an empty title; the zeroed header also says
  // that there are no controls.
  struct {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialogTemplate = {};
  dialogTemplate.header.style = WS_POPUP;
  UniqueWindow dialog(
      CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.header, nullptr, plainDialogProc, 0));
  // Template sizes are in dialog units, which depend on the font, so the size in pixels is set
  // afterwards.
  if (dialog.valid()) SetWindowPos(dialog.get(), nullptr, 50, 50, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return dialog;
}

HWND addControl(HWND dialog, int id, RECT rect) {
  // For a child window the menu parameter carries the control's id, by which addItemById can find
  // it.
  return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

RECT placeOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  // GetWindowRect answers in screen coordinates. The rectangle is converted as two points to the
  // parent's client coordinates, the ones the expected values use.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void resizeClient(HWND dialog, int width, int height) {
  SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

::testing::AssertionResult sameRect(const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                       << actual.bottom << ") instead of (" << expected.left << ", " << expected.top
                                       << ", " << expected.right << ", " << expected.bottom << ")";
}

// One control's factors and expected places, from a 400 x 300 reference. An edge moves by its
// factor times the change in width (left, right) or height (top, bottom).
struct AnchorCase {
  const char* name;
  float left, top, right, bottom;
  RECT initial;
  RECT grown;   // at 501 x 295: dx = 101, dy = -5
  RECT shrunk;  // at 100 x 300: dx = -300, dy = 0
};

// Comparisons with this value are false, so limiting a factor to 0..1 by comparing alone could let
// it through.
const float NotANumber = std::nanf("");

// In the first row, growing takes the right edge from 110 to 110 + 101 = 211 and the bottom from
// 60 to 55. Fractions are dropped towards zero: half of -5 moves the top from 100 to 98, where
// rounding down would give 97.
const AnchorCase anchorCases[] = {
    {"stretches both ways", 0, 0, 1, 1, {10, 10, 110, 60}, {10, 10, 211, 55}, {10, 10, 10, 60}},
    {"keeps the bottom-right distance", 1, 1, 1, 1, {300, 200, 380, 280}, {401, 195, 481, 275}, {0, 200, 80, 280}},
    {"moves with the bottom edge", 0, 1, 0, 1, {20, 250, 70, 270}, {20, 245, 70, 265}, {20, 250, 70, 270}},
    {"moves down and stretches", 0, 1, 1, 1, {20, 100, 200, 120}, {20, 95, 301, 115}, {20, 100, 20, 120}},
    {"half of 101 is 50", 0.5f, 0, 0.5f, 0, {100, 10, 150, 20}, {150, 10, 200, 20}, {-50, 10, 0, 20}},
    {"half of -5 is -2", 0, 0.5f, 0, 0.5f, {10, 100, 20, 110}, {10, 98, 20, 108}, {10, 100, 20, 110}},
    {"above 1 acts as 1, below 0 as 0", 2, -1, 3, -0.5f, {10, 10, 20, 20}, {111, 10, 121, 20}, {-290, 10, -280, 20}},
    {"not a number stays put", NotANumber, 0, 1, NotANumber, {10, 30, 20, 40}, {10, 30, 121, 40}, {10, 30, 10, 40}},
};

class DialogResizerLayout : public ::testing::TestWithParam<bool> {
 protected:
  // Runs even when an ASSERT ends the test early, so the forced system family does not leak into
  // later tests.
  void TearDown() override { overrideNtFamilyForTesting(std::nullopt); }
};

TEST_P(DialogResizerLayout, ControlsFollowTheirAnchorFactors) {
  overrideNtFamilyForTesting(GetParam());
  UniqueWindow dialog = createDialog(400, 300);
  ASSERT_TRUE(dialog.valid());
  DialogResizer resizer;
  resizer.init(dialog.get());
  std::vector<HWND> controls;
  int id = 100;
  for (const AnchorCase& c : anchorCases) {
    controls.push_back(addControl(dialog.get(), id, c.initial));
    resizer.addItemById(id++, c.left, c.top, c.right, c.bottom);
  }

  resizeClient(dialog.get(), 501, 295);
  resizer.resize();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_TRUE(sameRect(placeOf(controls[i]), anchorCases[i].grown)) << anchorCases[i].name;
    const ResizerItem* item = resizer.findItem(100 + static_cast<int>(i));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(sameRect(item->currentRect, anchorCases[i].grown)) << anchorCases[i].name;
    // The registered place must survive a resize: the next layout again counts from 400 x 300, a
    // change of -300 and not the -401 since the last size.
    EXPECT_TRUE(sameRect(item->initialRect, anchorCases[i].initial)) << anchorCases[i].name;
  }

  // Shrunk so far that stretched controls would turn inside out: they get
  // zero width instead.
  resizeClient(dialog.get(), 100, 300);
  resizer.resize();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_TRUE(sameRect(placeOf(controls[i]), anchorCases[i].shrunk)) << anchorCases[i].name;
  }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, DialogResizerLayout, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "DeferredOnNtFamily" : "OneByOneOnOlderSystems";
                         });

TEST(DialogResizer, TakesTheReferenceSizeFromAGivenRectangleAndControlsAtGivenPlaces) {
  UniqueWindow dialog = createDialog(400, 300);
  ASSERT_TRUE(dialog.valid());
  HWND control = addControl(dialog.get(), 7, {0, 0, 5, 5});
  DialogResizer resizer;
  // The dialog is 400 x 300, so against this reference it has already grown by 100 and 50, and
  // resize moves the control without any size change.
  const RECT reference = {0, 0, 300, 250};
  resizer.init(dialog.get(), &reference);
  const RECT place = {10, 20, 30, 40};
  resizer.addItem(control, 1, 1, 1, 1, &place);
  resizer.resize();
  // The given place moved by (100, 50). Starting from the control's real place would have given
  // (100, 50, 105, 55).
  EXPECT_TRUE(sameRect(placeOf(control), {110, 70, 130, 90}));
}

TEST(DialogResizer, FindsOnlyRegisteredControlsAndIgnoresMissingOnes) {
  UniqueWindow dialog = createDialog(200, 100);
  ASSERT_TRUE(dialog.valid());
  addControl(dialog.get(), 5, {1, 2, 3, 4});
  addControl(dialog.get(), 6, {1, 2, 3, 4});
  DialogResizer resizer;
  resizer.addItemById(5, 0, 0, 1, 1);  // before init: there is no window yet
  EXPECT_EQ(resizer.findItem(5), nullptr);
  resizer.init(dialog.get());
  resizer.addItemById(5, 0, 0, 1, 1);
  resizer.addItemById(99, 0, 0, 1, 1);
  ASSERT_NE(resizer.findItem(5), nullptr);
  EXPECT_TRUE(sameRect(resizer.findItem(5)->currentRect, {1, 2, 3, 4}));
  // Control 6 exists but was not registered; 99 was registered but has no control. Neither may be
  // found.
  EXPECT_EQ(resizer.findItem(6), nullptr);
  EXPECT_EQ(resizer.findItem(99), nullptr);
  resizer.init(nullptr);  // clears the items
  EXPECT_EQ(resizer.findItem(5), nullptr);
  resizer.resize();  // without a window: nothing to do
}

// A dialog that is already gone has no client size to lay out for: its items
// stay where they are rather than being moved by whatever size was unread.
TEST(DialogResizer, LeavesItemsAloneOnceTheDialogIsGone) {
  UniqueWindow dialog = createDialog(400, 300);
  // A separate top-level window serves as the item, since a child control would be destroyed with
  // the dialog and leave no place to compare.
  UniqueWindow other = createDialog(60, 40);
  ASSERT_TRUE(dialog.valid() && other.valid());
  RECT before;
  GetWindowRect(other.get(), &before);
  DialogResizer resizer;
  resizer.init(dialog.get());
  const RECT place = {10, 20, 30, 40};
  resizer.addItem(other.get(), 1, 1, 1, 1, &place);
  dialog.reset();
  resizer.resize();
  RECT after;
  GetWindowRect(other.get(), &after);
  EXPECT_TRUE(sameRect(after, before));
}

// What resize leaves to repaint, compared with the expected region.
struct InvalidationCase {
  const char* name;
  std::vector<RECT> controls;  // each stretched with the dialog (0, 0, 1, 1)
  bool hidden;                 // controls created hidden
  RECT uncovered;              // expected update region, empty for none
};

TEST(DialogResizer, InvalidatesOnlyTheUncoveredBackground) {
  // The dialog grows from 300 x 200 to 320 x 220. In the last case the control keeps its width of
  // 150 and reaches down to 220, so one rectangle to its right is left over.
  const InvalidationCase cases[] = {
      {"no controls", {}, false, {0, 0, 320, 220}},
      {"hidden controls cover nothing", {{0, 0, 300, 200}}, true, {0, 0, 320, 220}},
      {"one control covering all", {{0, 0, 300, 200}}, false, {0, 0, 0, 0}},
      {"left half covered", {{0, 0, 150, 200}}, false, {150, 0, 320, 220}},
  };
  for (const InvalidationCase& c : cases) {
    UniqueWindow dialog = createDialog(300, 200);
    ASSERT_TRUE(dialog.valid());
    DialogResizer resizer;
    resizer.init(dialog.get());
    int id = 10;
    for (const RECT& rect : c.controls) {
      HWND control = addControl(dialog.get(), id, rect);
      if (c.hidden) ShowWindow(control, SW_HIDE);
      // The left-half control stretches only downwards, so it keeps its width.
      resizer.addItemById(id++, 0, 0, rect.right == 300 ? 1.0f : 0.0f, 1);
    }
    // A hidden window gathers no update region, so the dialog must be visible; SW_SHOWNA shows it
    // without activating it.
    ShowWindow(dialog.get(), SW_SHOWNA);
    resizeClient(dialog.get(), 320, 220);
    UpdateWindow(dialog.get());
    // Clears what showing and growing the dialog invalidated, so that the region read below comes
    // from resize alone.
    ValidateRect(dialog.get(), nullptr);

    resizer.resize();
    // GetUpdateRgn copies into an existing region, so an empty one is made first.
    UniqueRegion update(CreateRectRgn(0, 0, 0, 0));
    const int kind = GetUpdateRgn(dialog.get(), update.get(), FALSE);
    UniqueRegion expected(CreateRectRgnIndirect(&c.uncovered));
    if (IsRectEmpty(&c.uncovered)) {
      EXPECT_EQ(kind, NULLREGION) << c.name;
    } else {
      EXPECT_TRUE(EqualRgn(update.get(), expected.get())) << c.name;
    }
  }
}

}  // namespace
}  // namespace vistrel
