// Keeps the controls of a resizable dialog in place as its size changes.
// Windows only; user-interface thread only.
#pragma once

#include <windows.h>

#include <vector>

namespace vistrel {

// One registered control. Each factor says how far its edge follows the
// change of the client size: 0 keeps the distance to the left or top side, 1
// keeps the distance to the right or bottom side, values between move the
// edge by that fraction; above 1 acts as 1, below 0 (or not a number) as 0.
struct ResizerItem {
  HWND control = nullptr;
  RECT initialRect = {};  // client coordinates at the reference size
  RECT currentRect = {};  // as laid out by the last resize
  float leftFactor = 0;
  float topFactor = 0;
  float rightFactor = 0;
  float bottomFactor = 0;
};

class DialogResizer {
 public:
  // Starts over for window: the reference size is the right and bottom of
  // referenceRect, or of the window's client rectangle when it is null (0
  // without a window). Removes every item.
  void init(HWND window, const RECT* referenceRect = nullptr);

  // Registers control at rect, or at its present window rectangle in the
  // dialog's client coordinates when rect is null.
  void addItem(HWND control, float leftFactor, float topFactor, float rightFactor, float bottomFactor,
               const RECT* rect = nullptr);

  // The same for the dialog's control with that id; nothing happens when
  // there is no window or no such control.
  void addItemById(int controlId, float leftFactor, float topFactor, float rightFactor, float bottomFactor,
                   const RECT* rect = nullptr);

  // The first item whose control has that id, or null. The pointer stays
  // valid until the next init or addItem.
  const ResizerItem* findItem(int controlId) const;

  // Lays every item out for the present client size and repaints only the
  // background no visible control covers. Call on WM_SIZE unless minimised.
  void resize();

 private:
  void moveControls(int dx, int dy);

  HWND window_ = nullptr;
  int referenceWidth_ = 0;
  int referenceHeight_ = 0;
  // Lower bounds and margins of the laid-out area; init sets them to 0.
  int minWidth_ = 0;
  int minHeight_ = 0;
  int insetLeft_ = 0;
  int insetTop_ = 0;
  int insetRight_ = 0;
  int insetBottom_ = 0;
  std::vector<ResizerItem> items_;
};

}  // namespace vistrel
