// The labels and buttons in which a Wayland window shows its recording (the
// title, the status line, Record, Stop, Insert and Close), set from the
// recording controller's texts and states. The window makes the widgets and
// owns them; user-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "recording/recording_controller.h"

namespace vistrel {

struct RecorderBar {
  GtkWidget* titleLabel = nullptr;
  GtkWidget* statusLabel = nullptr;
  GtkWidget* recordButton = nullptr;
  GtkWidget* stopButton = nullptr;
  GtkWidget* insertButton = nullptr;
  GtkWidget* closeButton = nullptr;

  void setTitle(const std::string& title) const;
  void setStatusText(const std::string& text) const;
  // Close is offered only while no recording runs.
  void show(const RecorderControls& controls) const;
};

}  // namespace vistrel
