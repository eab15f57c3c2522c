// The insert text frame dialog: the text, how long it shows and how much the
// paused picture behind it is darkened, inserted as often as wanted with the
// count on the button. The same fields and rules as the Windows dialog; the
// duration and darkening boxes are read back on every change, the dialog's
// own filling included, so the values in effect are always those the boxes
// show. Native front end only; user-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include "x11/gui/main_window.h"

namespace vistrel {

class InsertDialog {
 public:
  // run must outlive the dialog.
  InsertDialog(GtkWindow* owner, RecordingRun& run);
  ~InsertDialog();
  InsertDialog(const InsertDialog&) = delete;
  InsertDialog& operator=(const InsertDialog&) = delete;

  GtkWidget* dialog = nullptr;
  GtkWidget* text = nullptr;  // a GtkTextView
  GtkWidget* seconds = nullptr;
  GtkWidget* alpha = nullptr;
  GtkWidget* insertButton = nullptr;

  // What the Insert button does: a text frame on the pause snapshot, unless
  // the snapshot is gone or the duration reads as 0.
  void insert();

 private:
  static void onSecondsChanged(GtkEditable* box, gpointer self);
  static void onAlphaChanged(GtkEditable* box, gpointer self);
  static void onInsert(GtkWidget* widget, gpointer self);
  void showCount();

  RecordingRun& run;
};

// Opens the dialog over the main window and runs it until it is closed.
void runInsertDialog(MainWindow& window);

}  // namespace vistrel
