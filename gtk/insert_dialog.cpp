// The insert dialog's GTK widgets for the insert boxes of
// record_option_fields.h.
#include "gtk/insert_dialog.h"

#include <string>

#include "gtk/record_options_panel.h"
#include "recording/box_reading.h"
#include "recording/record_option_fields.h"
#include "recording/window_texts.h"

namespace vistrel {

namespace {

// Builds a modal dialog around the text, duration and darkening of an inserted frame and keeps it
// tied to a RecordingRun. Each change in a number box passes through readBoxes, and an accepted
// number goes straight into the run, so the next dialog starts from it. The Insert button and
// Enter in a number box both reach insert, which reads the boxes again before it hands the text to
// insertTextFrame. The signal handlers hold a bare pointer to the InsertDialog, so the object has
// to live as long as its widgets; runInsertDialog keeps it on the stack for the whole modal run.
GtkWidget* numberBox() {
  GtkWidget* box = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(box), 5);
  gtk_entry_set_max_length(GTK_ENTRY(box), static_cast<gint>(NumberBoxBytes));
  return box;
}

}  // namespace

InsertDialog::InsertDialog(GtkWindow* owner, RecordingRun& recordingRun) : run(recordingRun) {
  dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), InsertText::DialogTitle);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 420, 220);

  text = gtk_text_view_new();
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD_CHAR);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  // Wrapping breaks even inside words, so no horizontal bar is needed.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_container_add(GTK_CONTAINER(scroller), text);

  seconds = numberBox();
  alpha = numberBox();
  insertButton = gtk_button_new_with_label(insertButtonText(0).c_str());
  GtkWidget* closeButton = gtk_button_new_with_label(InsertText::Close);
  refusal = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(refusal), 0.0f);
  gtk_label_set_line_wrap(GTK_LABEL(refusal), TRUE);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new(InsertText::Duration), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), seconds, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new(InsertText::Alpha), FALSE, FALSE, 8);
  gtk_box_pack_start(GTK_BOX(row), alpha, FALSE, FALSE, 0);
  // Boxes packed at the end fill from the right edge inwards, so Close is outermost and Insert
  // stands to its left.
  gtk_box_pack_end(GTK_BOX(row), closeButton, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(row), insertButton, FALSE, FALSE, 0);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 6);
  gtk_box_set_spacing(GTK_BOX(content), 6);
  gtk_box_pack_start(GTK_BOX(content), scroller, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(content), row, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), refusal, FALSE, FALSE, 0);

  g_signal_connect(seconds, "changed", G_CALLBACK(onBoxChanged), this);
  g_signal_connect(alpha, "changed", G_CALLBACK(onBoxChanged), this);
  g_signal_connect(insertButton, "clicked", G_CALLBACK(onInsert), this);
  // Enter in the duration or alpha box inserts; in the text it starts a
  // new line.
  g_signal_connect(seconds, "activate", G_CALLBACK(onInsert), this);
  g_signal_connect(alpha, "activate", G_CALLBACK(onInsert), this);
  // The swapped connection passes dialog as the first argument in place of the clicked button,
  // which is what gtk_window_close takes.
  g_signal_connect_swapped(closeButton, "clicked", G_CALLBACK(gtk_window_close), dialog);

  showCount();
  // Both texts are computed before either box is set. The handlers are already connected, so
  // filling the first box runs onBoxChanged and may write to run while the second is still empty.
  const InsertBoxes shown = insertBoxesFor(run.insertDurationMs, run.insertAlpha);
  gtk_entry_set_text(GTK_ENTRY(seconds), shown.seconds.c_str());
  gtk_entry_set_text(GTK_ENTRY(alpha), shown.alpha.c_str());
  gtk_widget_show_all(content);
  gtk_widget_grab_focus(text);
}

InsertDialog::~InsertDialog() { gtk_widget_destroy(dialog); }

InsertReading InsertDialog::readBoxes() const {
  return readInsertBoxes(InsertBoxes{gtk_entry_get_text(GTK_ENTRY(seconds)), gtk_entry_get_text(GTK_ENTRY(alpha))});
}

void InsertDialog::insert() {
  const InsertReading reading = readBoxes();
  gtk_label_set_text(GTK_LABEL(refusal), reading.refusal.c_str());
  if (!reading.accepted()) {
    // When both boxes are refused, the focus goes to the duration first; alpha gets it only once
    // the duration is accepted.
    gtk_widget_grab_focus(reading.durationAccepted ? alpha : seconds);
    return;
  }
  // If no frame was inserted, the typed text stays in the view and the count is left alone.
  if (!insertTextFrame(run, textViewText(text, RecordOptions::MaxTitleBytes), reading)) return;
  showCount();
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), "", -1);
  gtk_widget_grab_focus(text);
}

void InsertDialog::showCount() {
  gtk_button_set_label(GTK_BUTTON(insertButton), insertButtonText(run.insertCount).c_str());
}

void InsertDialog::onBoxChanged(GtkEditable*, gpointer self) {
  auto* dialog = static_cast<InsertDialog*>(self);
  const InsertReading reading = dialog->readBoxes();
  // The two values are stored independently: with a refused duration and an accepted alpha, only
  // insertAlpha changes and the run keeps its earlier insertDurationMs.
  if (reading.durationAccepted) dialog->run.insertDurationMs = reading.durationMs;
  if (reading.alphaAccepted) dialog->run.insertAlpha = reading.alpha;
  gtk_label_set_text(GTK_LABEL(dialog->refusal), reading.refusal.c_str());
}

void InsertDialog::onInsert(GtkWidget*, gpointer self) { static_cast<InsertDialog*>(self)->insert(); }

void runInsertDialog(DialogOwner& owner, RecordingRun& run) {
  InsertDialog dialog(owner.ownerWindow(), run);
  owner.runDialog(dialog.dialog);
}

}  // namespace vistrel
