// The record options panel's controls and their rules: the title frame's
// duration, text and font follow its check box, the stop time follows the
// automatic stop's, and the title text is selected whole when it takes the
// focus, so that typing replaces the placeholder.
#include "gtk/record_options_panel.h"

#include <cstdio>
#include <string>
#include <utility>

#include "recording/box_reading.h"

namespace vistrel {

namespace {

// The text shown in an empty title box; left unchanged it stores no title.
constexpr char TitlePlaceholder[] = "Title";

// The largest repeat count a GIF's loop block can carry.
constexpr int MaxRepeatCount = 65535;

void setSecondsText(GtkWidget* box, int milliseconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", milliseconds / 1000.0);
  gtk_entry_set_text(GTK_ENTRY(box), text);
}

bool isChecked(GtkWidget* box) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)) != FALSE; }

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

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// At most maxBytes of text, never cut inside a UTF-8 sequence.
std::string cutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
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
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return cutUtf8(std::move(result), maxBytes);
}

RecordOptionsPanel::RecordOptionsPanel(const RecordOptions& options) {
  const std::uint32_t prefs = options.prefs;
  titleFrame = checkBox("title frame:", (prefs & RecordPrefs::TitleFrame) != 0);
  titleSeconds = numberBox(4);
  elapsedTime = checkBox("elapsed time", (prefs & RecordPrefs::ElapsedTime) != 0);
  mousePress = checkBox("mouse button press", (prefs & RecordPrefs::MousePress) != 0);
  titleText = gtk_text_view_new();
  // Tab moves on to the next control, as in any dialog; Enter starts a new
  // line.
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(titleText), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(titleText), GTK_WRAP_WORD_CHAR);
  bigFont = checkBox("Big font", (prefs & RecordPrefs::BigFont) != 0);
  pauseHotkey = checkBox("Control+Alt+P pauses recording", (prefs & RecordPrefs::PauseHotkey) != 0);
  repeatCount = numberBox(6);
  transparency = checkBox("Use .GIF transparency for smaller files", (prefs & RecordPrefs::GifTransparency) != 0);
  autoStop = checkBox("Automatically stop after", (prefs & RecordPrefs::AutoStop) != 0);
  stopSeconds = numberBox(4);
  stopSecondsLabel = label("seconds");

  // "Display in animation": the title frame with its duration, the elapsed
  // time and the press marks.
  GtkWidget* display = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(display), 2);
  gtk_grid_set_column_spacing(GTK_GRID(display), 4);
  gtk_container_set_border_width(GTK_CONTAINER(display), 4);
  gtk_grid_attach(GTK_GRID(display), titleFrame, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(display), titleSeconds, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(display), label("sec"), 2, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(display), elapsedTime, 0, 1, 3, 1);
  gtk_grid_attach(GTK_GRID(display), mousePress, 0, 2, 3, 1);
  GtkWidget* displayFrame = gtk_frame_new("Display in animation");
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
  gtk_box_pack_start(GTK_BOX(gifRow), label(".GIF repeat count (0=infinite):"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gifRow), repeatCount, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gifRow), transparency, FALSE, FALSE, 8);
  GtkWidget* stopRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_pack_start(GTK_BOX(stopRow), autoStop, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(stopRow), stopSeconds, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(stopRow), stopSecondsLabel, FALSE, FALSE, 0);

  top = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_box_pack_start(GTK_BOX(top), upper, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top), gifRow, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top), stopRow, FALSE, FALSE, 0);
  g_object_ref_sink(top);
  gtk_widget_show_all(top);

  fill(options);
  g_signal_connect(titleFrame, "toggled", G_CALLBACK(onTitleFrameToggled), this);
  g_signal_connect(autoStop, "toggled", G_CALLBACK(onAutoStopToggled), this);
  g_signal_connect(titleText, "focus-in-event", G_CALLBACK(onTitleFocus), this);
}

RecordOptionsPanel::~RecordOptionsPanel() {
  gtk_widget_destroy(top);
  g_object_unref(top);
}

void RecordOptionsPanel::fill(const RecordOptions& options) {
  const bool stop = (options.prefs & RecordPrefs::AutoStop) != 0;
  gtk_widget_set_sensitive(stopSecondsLabel, stop);
  gtk_widget_set_sensitive(stopSeconds, stop);
  setSecondsText(titleSeconds, options.titlems);
  setSecondsText(stopSeconds, options.stopafter);
  const std::string title = options.title.empty() ? std::string(TitlePlaceholder) : options.title;
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(titleText)), title.c_str(), -1);
  const bool titled = (options.prefs & RecordPrefs::TitleFrame) != 0;
  for (GtkWidget* control : {titleSeconds, bigFont, titleText}) gtk_widget_set_sensitive(control, titled);
  char count[16];
  std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(options.gifloopcnt));
  gtk_entry_set_text(GTK_ENTRY(repeatCount), count);
}

void RecordOptionsPanel::readInto(RecordOptions& options) const {
  const std::pair<GtkWidget*, std::uint32_t> boxes[] = {
      {titleFrame, RecordPrefs::TitleFrame},   {bigFont, RecordPrefs::BigFont},
      {mousePress, RecordPrefs::MousePress},   {elapsedTime, RecordPrefs::ElapsedTime},
      {pauseHotkey, RecordPrefs::PauseHotkey}, {transparency, RecordPrefs::GifTransparency},
      {autoStop, RecordPrefs::AutoStop},
  };
  options.prefs = 0;
  for (const auto& [box, bit] : boxes) {
    if (isChecked(box)) options.prefs |= bit;
  }
  options.titlems = millisecondsFromBox(gtk_entry_get_text(GTK_ENTRY(titleSeconds)));
  options.stopafter = millisecondsFromBox(gtk_entry_get_text(GTK_ENTRY(stopSeconds)));
  options.title = textViewText(titleText, RecordOptions::MaxTitleBytes);
  if (options.title == TitlePlaceholder) options.title.clear();
  // Text that does not read as an unsigned number leaves the count as it was.
  int count = 0;
  if (readUnsignedBox(gtk_entry_get_text(GTK_ENTRY(repeatCount)), &count)) {
    options.gifloopcnt = (count < 1 || count > MaxRepeatCount) ? 0 : count;
  }
}

void RecordOptionsPanel::onTitleFrameToggled(GtkToggleButton* box, gpointer self) {
  auto* panel = static_cast<RecordOptionsPanel*>(self);
  const bool titled = gtk_toggle_button_get_active(box) != FALSE;
  for (GtkWidget* control : {panel->titleSeconds, panel->bigFont, panel->titleText}) {
    gtk_widget_set_sensitive(control, titled);
  }
  if (titled) gtk_widget_grab_focus(panel->titleText);
}

void RecordOptionsPanel::onAutoStopToggled(GtkToggleButton* box, gpointer self) {
  auto* panel = static_cast<RecordOptionsPanel*>(self);
  const bool stop = gtk_toggle_button_get_active(box) != FALSE;
  gtk_widget_set_sensitive(panel->stopSecondsLabel, stop);
  gtk_widget_set_sensitive(panel->stopSeconds, stop);
}

gboolean RecordOptionsPanel::onTitleFocus(GtkWidget* view, GdkEvent*, gpointer) {
  // Typing then replaces the placeholder or the old title.
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gtk_text_buffer_select_range(buffer, &start, &end);
  return FALSE;
}

}  // namespace vistrel
