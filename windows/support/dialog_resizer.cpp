// DialogResizer: anchors dialog controls to the edges of the client area by
// their four factors, moves them in one batch, and invalidates only the
// background that no visible control covers.
#include "windows/support/dialog_resizer.h"

#include <algorithm>

#include "system/windows_family.h"
#include "windows/support/unique_handle.h"

namespace vistrel {

namespace {

// Moves one edge by the share of delta its factor asks for, truncated toward
// zero. A factor that is not a number fails both comparisons and stays put.
int moveEdge(int coordinate, float factor, int delta) {
  if (factor >= 1) return coordinate + delta;
  if (factor > 0) return coordinate + static_cast<int>(static_cast<float>(delta) * factor);
  return coordinate;
}

RECT screenToClientRect(HWND window, RECT rect) {
  POINT topLeft = {rect.left, rect.top};
  POINT bottomRight = {rect.right, rect.bottom};
  ScreenToClient(window, &topLeft);
  ScreenToClient(window, &bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

constexpr UINT MoveFlags = SWP_NOZORDER | SWP_NOACTIVATE;

void moveAtOnce(const ResizerItem& item) {
  const RECT& r = item.currentRect;
  SetWindowPos(item.control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, MoveFlags);
}

struct UncoveredArea {
  HWND dialog;
  HRGN region;
};

BOOL CALLBACK subtractVisibleChild(HWND child, LPARAM parameter) {
  const auto* area = reinterpret_cast<const UncoveredArea*>(parameter);
  if (!IsWindowVisible(child)) return TRUE;
  RECT rect;
  if (!GetWindowRect(child, &rect)) return TRUE;
  rect = screenToClientRect(area->dialog, rect);
  UniqueRegion childRegion(CreateRectRgnIndirect(&rect));
  if (childRegion.valid()) CombineRgn(area->region, area->region, childRegion.get(), RGN_DIFF);
  return TRUE;
}

}  // namespace

void DialogResizer::init(HWND window, const RECT* referenceRect) {
  window_ = window;
  RECT client = {};
  if (referenceRect != nullptr) {
    client = *referenceRect;
  } else if (window != nullptr) {
    GetClientRect(window, &client);
  }
  referenceWidth_ = client.right;
  referenceHeight_ = client.bottom;
  minWidth_ = minHeight_ = 0;
  insetLeft_ = insetTop_ = insetRight_ = insetBottom_ = 0;
  items_.clear();
}

void DialogResizer::addItem(HWND control, float leftFactor, float topFactor, float rightFactor, float bottomFactor,
                            const RECT* rect) {
  ResizerItem item;
  item.control = control;
  item.leftFactor = leftFactor;
  item.topFactor = topFactor;
  item.rightFactor = rightFactor;
  item.bottomFactor = bottomFactor;
  if (rect != nullptr) {
    item.initialRect = *rect;
  } else if (control != nullptr) {
    GetWindowRect(control, &item.initialRect);
    if (window_ != nullptr) item.initialRect = screenToClientRect(window_, item.initialRect);
  }
  item.currentRect = item.initialRect;
  items_.push_back(item);
}

void DialogResizer::addItemById(int controlId, float leftFactor, float topFactor, float rightFactor, float bottomFactor,
                                const RECT* rect) {
  if (window_ == nullptr) return;
  HWND control = GetDlgItem(window_, controlId);
  if (control != nullptr) addItem(control, leftFactor, topFactor, rightFactor, bottomFactor, rect);
}

const ResizerItem* DialogResizer::findItem(int controlId) const {
  for (const ResizerItem& item : items_) {
    if (item.control != nullptr && GetWindowLongA(item.control, GWL_ID) == controlId) return &item;
  }
  return nullptr;
}

void DialogResizer::resize() {
  if (window_ == nullptr) return;
  RECT client;
  // A window that is gone has no size to lay out for.
  if (!GetClientRect(window_, &client)) return;
  UniqueRegion background(CreateRectRgnIndirect(&client));

  const int dx = std::max(minWidth_, static_cast<int>(client.right) - insetLeft_ - insetRight_) - referenceWidth_;
  const int dy = std::max(minHeight_, static_cast<int>(client.bottom) - insetTop_ - insetBottom_) - referenceHeight_;
  moveControls(dx, dy);

  if (!background.valid()) return;
  UncoveredArea area = {window_, background.get()};
  EnumChildWindows(window_, subtractVisibleChild, reinterpret_cast<LPARAM>(&area));
  // No erase: the uncovered background is painted once by WM_PAINT, and the
  // controls, already in place, are not drawn over.
  InvalidateRgn(window_, background.get(), FALSE);
}

void DialogResizer::moveControls(int dx, int dy) {
  // Deferred positioning moves all controls together, so no control is
  // painted at its old place next to another at its new one.
  HDWP batch = isNtFamily() ? BeginDeferWindowPos(static_cast<int>(items_.size())) : nullptr;
  for (std::size_t index = 0; index < items_.size(); ++index) {
    ResizerItem& item = items_[index];
    if (item.control == nullptr) continue;
    RECT r;
    r.left = moveEdge(item.initialRect.left, item.leftFactor, dx) + insetLeft_;
    r.top = moveEdge(item.initialRect.top, item.topFactor, dy) + insetTop_;
    r.right = moveEdge(item.initialRect.right, item.rightFactor, dx) + insetLeft_;
    r.bottom = moveEdge(item.initialRect.bottom, item.bottomFactor, dy) + insetTop_;
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    item.currentRect = r;
    if (batch != nullptr) {
      batch =
          DeferWindowPos(batch, item.control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, MoveFlags);
      if (batch != nullptr) continue;
      // A failed DeferWindowPos abandons the whole batch, so the controls
      // deferred so far are moved again one by one.
      for (std::size_t earlier = 0; earlier < index; ++earlier) {
        if (items_[earlier].control != nullptr) moveAtOnce(items_[earlier]);
      }
    }
    moveAtOnce(item);
  }
  if (batch != nullptr) EndDeferWindowPos(batch);
}

}  // namespace vistrel
