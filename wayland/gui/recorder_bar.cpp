// RecorderBar: the texts set only when they change, so that a status
// refreshed every tick redraws nothing while it stays the same.
#include "wayland/gui/recorder_bar.h"

namespace vistrel {

void RecorderBar::setTitle(const std::string& title) const {
  if (title != gtk_label_get_text(GTK_LABEL(titleLabel))) gtk_label_set_text(GTK_LABEL(titleLabel), title.c_str());
}

void RecorderBar::setStatusText(const std::string& text) const {
  if (text != gtk_label_get_text(GTK_LABEL(statusLabel))) gtk_label_set_text(GTK_LABEL(statusLabel), text.c_str());
}

void RecorderBar::show(const RecorderControls& controls) const {
  gtk_button_set_label(GTK_BUTTON(recordButton), controls.recordText);
  gtk_widget_set_sensitive(stopButton, controls.stopEnabled);
  gtk_widget_set_visible(insertButton, controls.insertShown);
  gtk_widget_set_visible(statusLabel, controls.statusShown);
  gtk_widget_set_sensitive(closeButton, !controls.stopEnabled);
}

}  // namespace vistrel
