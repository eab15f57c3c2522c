// The native main window: a GTK window whose inside is a hole (the capture
// area) outlined by a black frame line, with the frame-rate and size boxes,
// the status line and the buttons along the bottom. MainWindow is the
// recording controller's view: it holds the controller (with the program's
// one recording run) and the state that the window's signal handlers, the
// view's operations, the tick and the dialogs share. Native front end only;
// user-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gtk/dialog_owner.h"
#include "gtk/gtk_handles.h"
#include "gtk/modal_dialogs.h"
#include "gtk/tick_timer.h"
#include "recording/recording_controller.h"
#include "recording/settings_store.h"
#include "x11/gui/window_layout.h"
#include "x11/platform/frame_grabber.h"
#include "x11/platform/hot_key.h"
#include "x11/platform/xlib_types.h"

namespace vistrel {

// A rectangle on the root window: left, top, right, bottom (exclusive).
using RootRect = WindowRect;

// How far the window manager's frame reaches past the window on each side.
struct FrameExtents {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool any() const { return left + top + right + bottom > 0; }
  bool operator==(const FrameExtents& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
  bool operator!=(const FrameExtents& other) const { return !(*this == other); }
};

class MainWindow final : public RecorderView, public DialogOwner {
 public:
  // settings must outlive the window; settingsPath names its file in
  // messages. display is GDK's own connection.
  MainWindow(const SettingsStore& settings, std::string settingsPath, Display* display);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Reads the settings, places the window and shows it; starts the tick.
  void open();
  // The window's close button, the session's end or a signal: a recording
  // is stopped and its file finished first, then the settings are saved and
  // the main loop is left.
  void close();

  const SettingsStore& settings;
  const std::string settingsPath;
  Display* display;
  RecordingController controller;
  RecordingRun& run;  // the controller's
  PauseHotKey hotKey;
  // The grab of the running recording, from its first frame to its end.
  std::unique_ptr<X11FrameGrabber> grabber;
  // What the controller last asked the controls to show.
  RecorderControls shownControls;

  GtkWidget* window = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* canvas = nullptr;  // draws the frame line; the bar's background
  std::array<GtkWidget*, BarControlCount> controls{};
  GtkWidget* control(BarControl which) const { return controls[static_cast<std::size_t>(which)]; }

  int updatingFields = 0;  // above 0: the program is writing the boxes itself
  // A close asked for while a tick or a dialog was running; done once they
  // are over, since they still use the window.
  bool closeRequested = false;
  bool closed = false;
  // The modal dialogs being run, which a close request ends.
  ModalDialogs dialogs;
  // Set when a signal ends the program: nobody may be waiting for an
  // answer, so problems go to the standard error stream only.
  bool problemsToStandardErrorOnly = false;

  // Moving by dragging: the pointer and the window where the press was.
  bool dragging = false;
  int dragPointerX = 0;
  int dragPointerY = 0;
  int dragWindowX = 0;
  int dragWindowY = 0;

  // The capture frame kept on the screen across a border change: while
  // restoring, every configuration of the window by the window manager is
  // answered by moving the window back, until the frame has settled (see
  // continueFrameRestore), a drag, or the deadline.
  RootRect savedFrameRect;
  bool restoringFrame = false;
  std::uint32_t restoreDeadline = 0;
  std::uint32_t lastFrameChange = 0;
  std::optional<FrameExtents> frameBeforeChange;

  // The window's size as its last configuration gave it.
  int windowWidth = 0;
  int windowHeight = 0;
  // The window manager's frame around the window while decorated, kept for
  // the stored rectangle.
  FrameExtents decoratedFrame;
  // The stored rectangle, met again once the window is shown and its frame
  // is known.
  WindowPlacement pendingPlacement;
  bool placementPending = false;

  BarMeasures measures;
  TickTimer tick;

  MainWindowLayout layout() const;
  // The capture frame line's rectangle on the root window, and the size of
  // the area inside it; 318 x 238 before the window has a size.
  RootRect captureFrameRect() const;
  CaptureSize captureSize() const override;
  void saveFrameRect();
  // Moves the window so that the capture frame lies on savedFrameRect.
  void restoreFrameRect();
  // Starts restoring after a border change.
  void beginFrameRestore();
  // Called on every tick while restoring: moves the window back if the
  // window manager has moved it, and ends restoring once the frame has
  // settled.
  void continueFrameRestore();
  // The window manager's frame around the window now; nothing before the
  // window is shown or while the window manager's answer is inconsistent.
  std::optional<FrameExtents> currentFrame() const;
  // The window manager has answered the border change: the frame is no
  // longer the one before it, or is already the one wanted (the one
  // measured while decorated, or none).
  bool frameChangeAnswered() const;

  void refreshLayout();
  // The window's shape: the whole window less the capture area.
  void rebuildShape();
  // The capture area and the controls as a property of the window, for
  // scripts and the end-to-end tests (the toolkit draws every control inside
  // the one X window, so no other client can find them otherwise).
  void publishGeometry();

  // The window's rectangle with the window manager's frame, as "wnd_r"
  // stores it.
  WindowPlacement placement() const;
  // Moves and sizes the window to pendingPlacement, its frame included as
  // far as it is known.
  void reapplyPlacement();

  // Runs dialog modally (ticks and the hot key keep arriving) and answers
  // its response; a close request meanwhile ends it.
  int runDialog(GtkWidget* dialog) override;
  GtkWindow* ownerWindow() const override { return GTK_WINDOW(window); }
  // Shows message in a message dialog titled "Vistrel" (and on the standard
  // error stream, for whoever started the program from a terminal).
  void showProblem(const std::string& message, GtkMessageType type);
  // Closes the window if that was asked for while it could not be done.
  void closeIfRequested();

  // The controller's view (see RecorderView).
  bool chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) override;
  void showProblem(const std::string& message, ProblemKind kind) override;
  void showNotice(const std::string& sentence) override;
  void enterRecordingLook() override;
  void leaveRecordingLook() override;
  void setTitle(const std::string& title) override;
  void setStatusText(const std::string& text) override;
  void showControls(const RecorderControls& controls) override;
  void runInsertDialog(RecordingRun& run) override;
  PauseKeyGrab grabPauseKey() override;
  void releasePauseKey() override;
  void startTick() override;
  void stopTick() override;
  bool grabFrame(PixelBitmap& frame, bool pressMarks) override;
  std::uint32_t now() const override;

 private:
  void build();
  void measureBar();
};

// Sets a label's or a window's text only when it differs, so that the
// refreshes do not make it flicker.
void setLabelTextIfChanged(GtkWidget* label, const std::string& text);
void setWindowTitleIfChanged(GtkWidget* window, const std::string& title);

}  // namespace vistrel
