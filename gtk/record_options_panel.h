// The record options panel, the save chooser's extra widget: the same
// fields, rules and stored values as the Windows panel. It shows the
// options when it is made and gives them back when the chooser has closed,
// whether a file was chosen or not. Both GTK windows; user-interface
// thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <string>

#include "recording/record_options.h"

namespace vistrel {

class RecordOptionsPanel {
 public:
  // Fills the controls from options.
  explicit RecordOptionsPanel(const RecordOptions& options);
  ~RecordOptionsPanel();
  RecordOptionsPanel(const RecordOptionsPanel&) = delete;
  RecordOptionsPanel& operator=(const RecordOptionsPanel&) = delete;

  // The panel's top widget; the panel holds a reference of its own, so the
  // widget outlives the chooser it was put in.
  GtkWidget* widget() const { return top; }
  // Reads the controls back into options: the checked boxes' bits only,
  // the durations in whole milliseconds, the title (none when it is the
  // placeholder), and the repeat count when it reads as a number.
  void readInto(RecordOptions& options) const;

  // The controls, for the tests.
  GtkWidget* titleFrame = nullptr;
  GtkWidget* titleSeconds = nullptr;
  GtkWidget* titleText = nullptr;  // a GtkTextView
  GtkWidget* elapsedTime = nullptr;
  GtkWidget* mousePress = nullptr;
  GtkWidget* bigFont = nullptr;
  GtkWidget* pauseHotkey = nullptr;
  GtkWidget* repeatCount = nullptr;
  GtkWidget* transparency = nullptr;
  GtkWidget* autoStop = nullptr;
  GtkWidget* stopSeconds = nullptr;
  GtkWidget* stopSecondsLabel = nullptr;

 private:
  void fill(const RecordOptions& options);
  static void onTitleFrameToggled(GtkToggleButton* box, gpointer self);
  static void onAutoStopToggled(GtkToggleButton* box, gpointer self);
  static gboolean onTitleFocus(GtkWidget* view, GdkEvent* event, gpointer self);

  GtkWidget* top = nullptr;
};

// The text of a text view, at most maxBytes of it, never cut inside a
// UTF-8 sequence.
std::string textViewText(GtkWidget* view, std::size_t maxBytes);

}  // namespace vistrel
