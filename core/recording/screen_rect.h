// Capture areas on a screen, in the screen's pixels from its top-left
// corner: what of an area can be read from the screen. Every front end's
// grab clips with it.
#pragma once

namespace vistrel {

// left and top may be negative (an area dragged partly off the screen);
// width and height are never negative.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

inline bool isEmpty(const ScreenRect& rect) { return rect.width <= 0 || rect.height <= 0; }

// The part of area that lies on a screen of screenWidth x screenHeight whose
// top-left is (0, 0): what may be read, since X refuses a request with any
// pixel off the screen (BadMatch) and Wine's BitBlt reads only the desktop
// background from a source that reaches past it. Empty (0 x 0 at the area's corner,
// held to the screen) when nothing of the area is on the screen. Computed in
// 64 bits, so areas near the ends of int do not overflow.
ScreenRect clipToScreen(const ScreenRect& area, int screenWidth, int screenHeight);

// Whether area lies wholly on the screen.
bool wholeOnScreen(const ScreenRect& area, int screenWidth, int screenHeight);

}  // namespace vistrel
