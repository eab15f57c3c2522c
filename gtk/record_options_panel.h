// The record options panel, the save chooser's extra widget, drawn from the
// options' fields and rules (record_option_fields.h). It shows the options
// when it is made and gives them back when the chooser has closed, whether a
// file was chosen or not. Both GTK windows; user-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "recording/record_option_fields.h"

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
  // Reads the controls back into options (see optionsFromPanel): the
  // checked boxes' bits only, each number that its box gives within its
  // range, the title (none when it is the placeholder).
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
  GtkWidget* exactColours = nullptr;
  GtkWidget* refusal = nullptr;  // a label: why a box's number is not used

 private:
  // The named member of a check box's bit.
  GtkWidget** checkBoxFor(std::uint32_t bit);
  GtkWidget* dependentWidget(DependentControl control) const;
  std::uint32_t checkedBits() const;
  PanelBoxes boxes() const;
  void enableDependents();
  void showRefusal();
  void fill(const RecordOptions& options);
  static void onNumberChanged(GtkEditable* box, gpointer self);
  static void onTitleFrameToggled(GtkToggleButton* box, gpointer self);
  static void onAutoStopToggled(GtkToggleButton* box, gpointer self);
  static gboolean onTitleFocus(GtkWidget* view, GdkEvent* event, gpointer self);

  GtkWidget* top = nullptr;
  // The check boxes in the order of OptionCheckBoxes.
  GtkWidget* checkBoxes[std::size(OptionCheckBoxes)] = {};
  GtkWidget* unnamedCheckBox = nullptr;  // a bit without a member of its own
  // Raised while fill sets the boxes, whose changes would judge half-filled
  // boxes.
  bool filling = false;
};

// The text of a text view, at most maxBytes of it, never cut inside a
// UTF-8 sequence.
std::string textViewText(GtkWidget* view, std::size_t maxBytes);

}  // namespace vistrel
