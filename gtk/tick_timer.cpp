// The tick's timerfd, watched by the default main context.
#include "gtk/tick_timer.h"

#include <glib-unix.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <utility>

namespace vistrel {

TickTimer::~TickTimer() { stop(); }

bool TickTimer::start(int periodMs, std::function<void()> tick) {
  stop();
  descriptor_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (descriptor_ < 0) return false;
  itimerspec period = {};
  period.it_interval.tv_sec = periodMs / 1000;
  period.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
  period.it_value = period.it_interval;
  if (timerfd_settime(descriptor_, 0, &period, nullptr) != 0) {
    stop();
    return false;
  }
  tick_ = std::move(tick);
  source_ = SourceId(g_unix_fd_add(descriptor_, G_IO_IN, onReadable, this));
  return true;
}

void TickTimer::stop() {
  source_.reset();
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  tick_ = nullptr;
}

gboolean TickTimer::onReadable(gint fd, GIOCondition, gpointer self) {
  // The count of expirations since the last read; several mean the loop was
  // held up, and they make one tick.
  std::uint64_t expirations = 0;
  if (read(fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return G_SOURCE_CONTINUE;
  auto* timer = static_cast<TickTimer*>(self);
  if (timer->tick_) timer->tick_();
  return G_SOURCE_CONTINUE;
}

}  // namespace vistrel
