// The capture tick's clock and timer. The timer is a timerfd in the GLib
// main loop: its expirations are fixed points of the monotonic clock, so a
// late tick does not push back the ones after it, as g_timeout_add's
// re-arming from the moment of dispatch does. Both GTK windows;
// user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "gtk/gtk_handles.h"
#include "system/clock.h"

namespace vistrel {

class TickTimer {
 public:
  TickTimer() = default;
  ~TickTimer();
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;

  // Calls tick every periodMs from now on, in the default main context (so
  // also inside the nested loops of modal dialogs). False when no timer can
  // be had. Ticks missed while the loop was busy are not made up. tick must
  // not stop or restart the timer it runs from.
  bool start(int periodMs, std::function<void()> tick);
  void stop();

 private:
  static gboolean onReadable(gint fd, GIOCondition condition, gpointer self);

  int descriptor_ = -1;
  SourceId source_;
  std::function<void()> tick_;
};

}  // namespace vistrel
