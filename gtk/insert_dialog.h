// The insert text frame dialog: the text, how long it shows and how much the
// paused picture behind it is darkened, inserted as often as wanted with the
// count on the button, drawn from the insert boxes of
// record_option_fields.h. The duration and darkening boxes are read back on
// every change, the dialog's own filling included, so the values in effect
// are always those the boxes show; a box whose number is refused says why
// under the boxes, and Insert then inserts nothing. Both GTK windows;
// user-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include "gtk/dialog_owner.h"
#include "recording/record_option_fields.h"
#include "recording/recording_run.h"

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
  GtkWidget* refusal = nullptr;  // a label: why a box's number is not used

  // What the Insert button does: a text frame on the pause snapshot, unless
  // a box is refused (the label then says why) or the snapshot is gone.
  void insert();

 private:
  InsertReading readBoxes() const;
  static void onBoxChanged(GtkEditable* box, gpointer self);
  static void onInsert(GtkWidget* widget, gpointer self);
  void showCount();

  RecordingRun& run;
};

// Opens the dialog over owner's window and runs it until it is closed.
void runInsertDialog(DialogOwner& owner, RecordingRun& run);

}  // namespace vistrel
