// The mouse cursor on captured frames: a screen grab does not contain it, so
// it is drawn in afterwards, with the press rings beneath it while a button
// is held. Windows only; user-interface thread only.
#pragma once

#include <windows.h>

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Whether held mouse buttons are marked with the press rings.
enum class PressMarks { Off, On };

// Draws the cursor as the system reports it now into frame, which needs a
// device context (a ScreenBitmap). offsetX and offsetY turn screen
// coordinates into frame coordinates. With marks On and the left or right
// button down, the press rings go around the hot spot first. Nothing is
// drawn when the cursor is hidden or the system cannot report it.
void drawCursorOverlay(PixelBitmap& frame, int offsetX, int offsetY, PressMarks marks);

// The same for a cursor state given by the caller: cursor is what
// GetCursorInfo reported, buttonHeld whether the left or right button is
// down. drawCursorOverlay above gathers both and calls this.
void drawCursorOverlay(PixelBitmap& frame, int offsetX, int offsetY, PressMarks marks, const CURSORINFO& cursor,
                       bool buttonHeld);

}  // namespace vistrel
