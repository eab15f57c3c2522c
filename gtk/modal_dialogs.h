// The recorder's modal dialogs that a window has open: they nest (a
// "Replace?" confirmation inside the save chooser), and a close request or a
// signal must end the innermost one first so that the window can finish its
// recording and close. User-interface thread only.
#pragma once

#include <gtk/gtk.h>

namespace vistrel {

class ModalDialogs {
 public:
  // Runs dialog modally and answers its response.
  int run(GtkWidget* dialog) {
    GtkWidget* outer = innermost;
    innermost = dialog;
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    innermost = outer;
    return response;
  }

  bool anyOpen() const { return innermost != nullptr; }

  // Ends the innermost dialog as if its window had been closed.
  void dismissInnermost() {
    if (innermost != nullptr) gtk_dialog_response(GTK_DIALOG(innermost), GTK_RESPONSE_DELETE_EVENT);
  }

 private:
  GtkWidget* innermost = nullptr;
};

}  // namespace vistrel
