// The record options panel's GTK widgets for the options' fields and rules
// of record_option_fields.h: the controls follow their check boxes, a line
// under the boxes says why a number is not used, and the title text is
// selected whole when it takes the focus, so that typing replaces the
// placeholder.
#include "gtk/record_options_panel.h"

#include <iterator>
#include <string>
#include <utility>

#include "recording/box_reading.h"
#include "recording/record_option_fields.h"
#include "recording/window_texts.h"

namespace vistrel {

namespace {

// Builds the option controls from the OptionCheckBoxes table, lays them out under one top widget
// and turns their state back into a RecordOptions. The constructor creates the controls, takes its
// reference to top, fills the boxes and only then connects the signals. From then on a toggled box
// refreshes which controls are sensitive, and a changed number has the refusal line worked out
// anew. Nothing is written to the caller's options until readInto gathers the checked bits and the
// box texts and passes them to optionsFromPanel.
bool isChecked(GtkWidget* box) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)) != FALSE; }

// The state is set before the constructor connects any handler, so a box that starts checked
// neither moves the focus nor refreshes the other controls.
GtkWidget* checkBox(const char* label, bool checked) {
  GtkWidget* box = gtk_check_button_new_with_label(label);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), checked);
  return box;
}

GtkWidget* numberBox(int characters) {
  GtkWidget* box = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(box), characters);
  gtk_entry_set_max_length(GTK_ENTRY(box), static_cast<gint>(NumberBoxBytes));
  return box;
}

GtkWidget* label(const char* text) {
  GtkWidget* widget = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
  return widget;
}

// UTF-8 continuation bytes have 10 as their top two bits: 0xA9 & 0xC0 is 0x80, so it is one, while
// the lead byte 0xC3 gives 0xC0 and plain 'a' (0x61) gives 0x40.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// At most maxBytes of text, never cut inside a UTF-8 sequence.
std::string cutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte to be dropped, and the size test above keeps it in range. If it is
  // a continuation byte, the cut would split a character, so end moves back to that character's
  // lead byte, which is dropped too. With the bytes 61 C3 A9 and maxBytes 2, text[2] is A9, end
  // becomes 1, text[1] is C3 and the loop stops, leaving "a".
  std::size_t end = maxBytes;
  while (end > 0 && isContinuationByte(text[end])) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string textViewText(GtkWidget* view, std::size_t maxBytes) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // The buffer hands out a new allocation, which is copied into result and then freed here. FALSE
  // leaves out text hidden by tags.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return cutUtf8(std::move(result), maxBytes);
}

// Answers the address of the member rather than the widget, so that the constructor can store the
// new check box through it. A bit missing from the table lands in unnamedCheckBox, which gives the
// constructor a valid place to write for any bit; checkBoxes still holds that widget by index.
GtkWidget** RecordOptionsPanel::checkBoxFor(std::uint32_t bit) {
  const std::pair<std::uint32_t, GtkWidget**> boxes[] = {
      {RecordPrefs::TitleFrame, &titleFrame},   {RecordPrefs::ElapsedTime, &elapsedTime},
      {RecordPrefs::MousePress, &mousePress},   {RecordPrefs::BigFont, &bigFont},
      {RecordPrefs::PauseHotkey, &pauseHotkey}, {RecordPrefs::GifTransparency, &transparency},
      {RecordPrefs::AutoStop, &autoStop},       {RecordPrefs::ExactColours, &exactColours},
  };
  for (const auto& [boxBit, box] : boxes) {
    if (boxBit == bit) return box;
  }
  return &unnamedCheckBox;
}

GtkWidget* RecordOptionsPanel::dependentWidget(DependentControl control) const {
  switch (control) {
    case DependentControl::TitleSeconds:
      return titleSeconds;
    case DependentControl::BigFont:
      return bigFont;
    case DependentControl::TitleText:
      return titleText;
    case DependentControl::StopSeconds:
      return stopSeconds;
    case DependentControl::StopSecondsLabel:
      return stopSecondsLabel;
  }
  // Reached only by a value outside the cases above. enableDependents passes just those five, so a
  // control added to its list needs a case here as well, or a null widget goes to GTK.
  return nullptr;
}

RecordOptionsPanel::RecordOptionsPanel(const RecordOptions& options) {
  // checkBoxes[i] belongs to OptionCheckBoxes[i]; checkedBits relies on the same index to turn a
  // widget back into its bit.
  for (std::size_t i = 0; i < std::size(OptionCheckBoxes); ++i) {
    const OptionCheckBox& box = OptionCheckBoxes[i];
    checkBoxes[i] = checkBox(box.text, (options.prefs & box.bit) != 0);
    *checkBoxFor(box.bit) = checkBoxes[i];
  }
  titleSeconds = numberBox(4);
  titleText = gtk_text_view_new();
  // Tab moves on to the next control, as in any dialog; Enter starts a new
  // line.
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(titleText), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(titleText), GTK_WRAP_WORD_CHAR);
  repeatCount = numberBox(6);
  stopSeconds = numberBox(4);
  stopSecondsLabel = label(PanelText::StopSecondsUnit);
  refusal = label("");
  gtk_label_set_line_wrap(GTK_LABEL(refusal), TRUE);
  // Limits the width a long refusal asks for, so that it wraps instead of widening the chooser.
  gtk_label_set_max_width_chars(GTK_LABEL(refusal), 70);

  // "Display in animation": the title frame with its duration, the elapsed
  // time and the press marks.
  GtkWidget* display = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(display), 2);
  gtk_grid_set_column_spacing(GTK_GRID(display), 4);
  gtk_container_set_border_width(GTK_CONTAINER(display), 4);
  gtk_grid_attach(GTK_GRID(display), titleFrame, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(display), titleSeconds, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(display), label(PanelText::TitleSecondsUnit), 2, 0, 1, 1);
  // Spans the three columns that the title row uses for check box, number and unit, so a long
  // label does not push the number box away.
  gtk_grid_attach(GTK_GRID(display), elapsedTime, 0, 1, 3, 1);
  gtk_grid_attach(GTK_GRID(display), mousePress, 0, 2, 3, 1);
  GtkWidget* displayFrame = gtk_frame_new(PanelText::DisplayGroup);
  gtk_container_add(GTK_CONTAINER(displayFrame), display);

  GtkWidget* titleScroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(titleScroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(titleScroller), GTK_SHADOW_IN);
  gtk_widget_set_size_request(titleScroller, 320, 56);
  gtk_widget_set_hexpand(titleScroller, TRUE);
  gtk_container_add(GTK_CONTAINER(titleScroller), titleText);
  GtkWidget* titleChecks = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_pack_start(GTK_BOX(titleChecks), pauseHotkey, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(titleChecks), bigFont, FALSE, FALSE, 0);
  GtkWidget* titleColumn = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_box_pack_start(GTK_BOX(titleColumn), titleScroller, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(titleColumn), titleChecks, FALSE, FALSE, 0);

  GtkWidget* upper = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(upper), displayFrame, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(upper), titleColumn, TRUE, TRUE, 0);

  GtkWidget* gifRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_pack_start(GTK_BOX(gifRow), label(PanelText::RepeatCountLabel), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gifRow), repeatCount, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gifRow), transparency, FALSE, FALSE, 8);
  GtkWidget* stopRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_pack_start(GTK_BOX(stopRow), autoStop, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(stopRow), stopSeconds, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(stopRow), stopSecondsLabel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(stopRow), exactColours, FALSE, FALSE, 8);

  top = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_box_pack_start(GTK_BOX(top), upper, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top), gifRow, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top), stopRow, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top), refusal, FALSE, FALSE, 0);
  // A new widget carries a floating reference that its first container would take over. Sinking it
  // makes it the panel's own; without this, top could be freed together with the chooser and the
  // destructor would touch freed memory.
  g_object_ref_sink(top);
  gtk_widget_show_all(top);

  // Runs after the check boxes are set, since it derives the sensitive controls from them, and
  // before the connections below, so this first filling reaches no handler.
  fill(options);
  g_signal_connect(titleFrame, "toggled", G_CALLBACK(onTitleFrameToggled), this);
  g_signal_connect(autoStop, "toggled", G_CALLBACK(onAutoStopToggled), this);
  g_signal_connect(titleText, "focus-in-event", G_CALLBACK(onTitleFocus), this);
  for (GtkWidget* box : {titleSeconds, stopSeconds, repeatCount}) {
    g_signal_connect(box, "changed", G_CALLBACK(onNumberChanged), this);
  }
}

// The panel may go after the chooser that contained it, as in chooseRecordingFile. The reference
// taken in the constructor keeps top valid for the destroy call and is dropped last.
RecordOptionsPanel::~RecordOptionsPanel() {
  gtk_widget_destroy(top);
  g_object_unref(top);
}

// Starts from zero, so a bit without a check box is absent from the result. Insensitive boxes
// count as well: a checked bigFont gives its bit even while it is disabled.
std::uint32_t RecordOptionsPanel::checkedBits() const {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < std::size(OptionCheckBoxes); ++i) {
    if (isChecked(checkBoxes[i])) bits |= OptionCheckBoxes[i].bit;
  }
  return bits;
}

PanelBoxes RecordOptionsPanel::boxes() const {
  PanelBoxes boxes;
  boxes.titleSeconds = gtk_entry_get_text(GTK_ENTRY(titleSeconds));
  boxes.stopSeconds = gtk_entry_get_text(GTK_ENTRY(stopSeconds));
  boxes.repeatCount = gtk_entry_get_text(GTK_ENTRY(repeatCount));
  boxes.title = textViewText(titleText, RecordOptions::MaxTitleBytes);
  return boxes;
}

// Works from the check boxes as they stand now, not from the options the panel was made with. It
// changes only sensitivity; the values in disabled controls stay.
void RecordOptionsPanel::enableDependents() {
  const std::uint32_t bits = checkedBits();
  for (DependentControl control :
       {DependentControl::TitleSeconds, DependentControl::BigFont, DependentControl::TitleText,
        DependentControl::StopSeconds, DependentControl::StopSecondsLabel}) {
    gtk_widget_set_sensitive(dependentWidget(control), controlEnabled(control, bits));
  }
}

// Judges the whole set of boxes, not just the one that changed, so correcting one number does not
// hide a refusal that another still causes.
void RecordOptionsPanel::showRefusal() { gtk_label_set_text(GTK_LABEL(refusal), panelRefusal(boxes()).c_str()); }

void RecordOptionsPanel::fill(const RecordOptions& options) {
  filling = true;
  enableDependents();
  const PanelBoxes shown = panelBoxesFor(options);
  gtk_entry_set_text(GTK_ENTRY(titleSeconds), shown.titleSeconds.c_str());
  gtk_entry_set_text(GTK_ENTRY(stopSeconds), shown.stopSeconds.c_str());
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(titleText)), shown.title.c_str(), -1);
  gtk_entry_set_text(GTK_ENTRY(repeatCount), shown.repeatCount.c_str());
  // Lowered before showRefusal, which then judges the finished boxes once. A change handled in
  // between would be judged with other boxes still holding their old text.
  filling = false;
  showRefusal();
}

void RecordOptionsPanel::readInto(RecordOptions& options) const {
  // The old options go in as the base and are replaced by the result.
  options = optionsFromPanel(options, checkedBits(), boxes());
}

void RecordOptionsPanel::onNumberChanged(GtkEditable*, gpointer self) {
  auto* panel = static_cast<RecordOptionsPanel*>(self);
  if (!panel->filling) panel->showRefusal();
}

void RecordOptionsPanel::onTitleFrameToggled(GtkToggleButton* box, gpointer self) {
  auto* panel = static_cast<RecordOptionsPanel*>(self);
  // Must come before the focus is moved: GTK gives no focus to an insensitive widget, and the
  // title text may become sensitive only through this call. Taking the focus then runs
  // onTitleFocus, which selects the text.
  panel->enableDependents();
  if (gtk_toggle_button_get_active(box) != FALSE) gtk_widget_grab_focus(panel->titleText);
}

void RecordOptionsPanel::onAutoStopToggled(GtkToggleButton*, gpointer self) {
  static_cast<RecordOptionsPanel*>(self)->enableDependents();
}

gboolean RecordOptionsPanel::onTitleFocus(GtkWidget* view, GdkEvent*, gpointer) {
  // Typing then replaces the placeholder or the old title.
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gtk_text_buffer_select_range(buffer, &start, &end);
  // FALSE lets GTK's own focus handling run after this; TRUE would stop the event here and the
  // view would not react to gaining the focus.
  return FALSE;
}

}  // namespace vistrel
