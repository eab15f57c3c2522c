// Both shapes of the main window's X window from the layout's rectangles.
#include "x11/gui/window_shape.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace vistrel {

// The array holds as many entries as ShapeRectangles, so shape.count must stay at four or below.
bool setWindowShape(Display* display, unsigned long window, const ShapeRectangles& shape) {
  int eventBase = 0;
  int errorBase = 0;
  if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return false;
  XRectangle rectangles[4] = {};
  for (std::size_t index = 0; index < shape.count; ++index) {
    const WindowRect& rect = shape.rects[index];
    rectangles[index] =
        XRectangle{static_cast<short>(rect.left), static_cast<short>(rect.top),
                   static_cast<unsigned short>(rect.width()), static_cast<unsigned short>(rect.height())};
  }
  const int count = static_cast<int>(shape.count);
  // ShapeSet replaces the former shape, so nothing is reset first. Unsorted is needed because
  // windowShape lists the strip below the hole before the left and right ones, which is not order
  // by y.
  for (int kind : {ShapeBounding, ShapeInput}) {
    XShapeCombineRectangles(display, window, kind, 0, 0, rectangles, count, ShapeSet, Unsorted);
  }
  return true;
}

}  // namespace vistrel
