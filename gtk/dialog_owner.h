// What a modal dialog of the recorder needs of the window that opens it:
// the window to stay above, and a modal run of the dialog in which the
// window's ticks keep arriving and its close request ends the dialog. Both
// GTK windows (X11 and Wayland) implement it. User-interface thread only.
#pragma once

#include <gtk/gtk.h>

namespace vistrel {

class DialogOwner {
 public:
  virtual ~DialogOwner() = default;
  virtual GtkWindow* ownerWindow() const = 0;
  // Runs dialog modally and answers its response.
  virtual int runDialog(GtkWidget* dialog) = 0;
};

}  // namespace vistrel
