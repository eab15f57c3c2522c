// The few Xlib types the platform layer's headers name, declared as Xlib
// declares them, so that the headers need not include <X11/Xlib.h>: its
// macros (None, Success, Status, Bool) break the core's enumerations in any
// file that includes the core's headers after it. The implementation files
// include Xlib after the core's headers.
#pragma once

// Xlib's own declarations of these are the same typedefs, so either order of
// inclusion compiles.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
typedef struct _XImage XImage;
