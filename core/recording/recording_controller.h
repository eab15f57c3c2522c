// What the recorder's window does when it is used: Record (the file, the
// start, the countdown), pause and unpause, Insert, Stop, the tick's answers,
// the pause key and closing during a recording, with the title, the status
// line and the buttons that follow them. Portable: each front end implements
// RecorderView with its toolkit's calls and forwards its buttons, its key,
// its timer and its close request to one RecordingController.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "recording/recording_run.h"
#include "recording/settings_store.h"

namespace vistrel {

// The size of the area inside the capture frame's line, in pixels.
struct CaptureSize {
  int width = 0;
  int height = 0;
};

// What the window's controls show in a state of the run.
struct RecorderControls {
  const char* recordText = "";  // the Record button's caption
  bool stopEnabled = false;
  bool insertShown = false;
  bool statusShown = false;
  // The frame-rate and size boxes with their labels (each shown only where
  // the window has room for it); they follow the capture size meanwhile.
  bool settingsShown = true;
};

// How a problem is shown: a recording that did not start, or a file that
// stopped or ended in doubt.
enum class ProblemKind { NotStarted, FileInDoubt };

// What asking for the pause key for the whole screen gave.
enum class PauseKeyGrab {
  Held,
  TakenByAnotherProgram,
  // The system lets no program have keys for the whole screen.
  Unavailable,
};

// The window as the controller sees it: toolkit calls and nothing else.
// Dialogs run modally with a nested event loop, in which ticks and the pause
// key keep arriving.
class RecorderView {
 public:
  virtual ~RecorderView() = default;

  // The save chooser with the record options panel, starting at lastfn.
  // True with the chosen path (UTF-8) when the user confirmed a file; the
  // panel writes its values into options whether or not.
  virtual bool chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) = 0;
  // A message for people that waits for OK.
  virtual void showProblem(const std::string& message, ProblemKind kind) = 0;
  // A sentence about a recording that goes on: never waits and never covers
  // the capture area (the status line carries it too). For a log, or nothing.
  virtual void showNotice(const std::string& sentence) = 0;

  // The recording look: the window keeps the capture area where it is on
  // the screen while it loses its sizing border and stays above the others;
  // leaving gives both back.
  virtual void enterRecordingLook() = 0;
  virtual void leaveRecordingLook() = 0;
  virtual void setTitle(const std::string& title) = 0;
  virtual void setStatusText(const std::string& text) = 0;
  virtual void showControls(const RecorderControls& controls) = 0;
  // The insert text frame dialog over the paused run, modal.
  virtual void runInsertDialog(RecordingRun& run) = 0;

  // Control+Alt+P for the whole screen; holding nothing unless Held.
  virtual PauseKeyGrab grabPauseKey() = 0;
  virtual void releasePauseKey() = 0;

  // The 30 ms timer that calls RecordingController::tick, in every state.
  virtual void startTick() = 0;
  virtual void stopTick() = 0;

  // The screen under the capture area now, with the cursor (and the press
  // marks when asked), into frame; false, frame untouched, when the screen
  // cannot be read now (see FrameGrabber).
  virtual bool grabFrame(PixelBitmap& frame, bool pressMarks) = 0;
  virtual CaptureSize captureSize() const = 0;
  // The millisecond clock, wrapping at 2^32.
  virtual std::uint32_t now() const = 0;
};

class RecordingController {
 public:
  // view and settings must outlive the controller; frames are made by
  // factory (see FrameBitmapFactory). lastfn goes to settings as soon as a
  // file is chosen.
  RecordingController(RecorderView& view, const SettingsStore& settings, FrameBitmapFactory factory);
  RecordingController(const RecordingController&) = delete;
  RecordingController& operator=(const RecordingController&) = delete;

  // The window is ready: the Stopped controls and title, and the tick.
  void open();
  // The window goes: the tick stops, and a recording still running is ended
  // with its file completed (nothing is shown any more).
  void shutdown();

  // The Record button: start, pause or resume by the run's state.
  void pressRecord();
  void pressStop();
  // The Insert button while Paused.
  void pressInsert();
  // Control+Alt+P reached the window: as the Record button while a
  // recording that asked for the key runs; nothing otherwise.
  void pauseKeyPressed();
  // One tick of the timer.
  void tick();
  // The window is asked to close: a recording is stopped first, its file
  // finished and any problem shown. True when the window may go.
  bool requestClose();

  // A tick is running (a message it shows runs a nested loop).
  bool inTick() const { return ticking; }

  // The run, for the boxes, the dialogs and the settings.
  RecordingRun& run() { return recording; }
  const RecordingRun& run() const { return recording; }

 private:
  void start();
  void pause();
  void resume();
  void stopAndReport(const RunProblem& earlier);
  RunProblem endRecording();
  void refreshTitle();
  void refreshStatus();
  void refreshControls();
  bool pauseKeyWanted() const;

  RecorderView& view;
  const SettingsStore& settings;
  RecordingRun recording;
  bool ticking = false;
  // The pause key is held for the running recording; or it was wanted but
  // not had, and this says why (empty otherwise).
  bool pauseKeyHeld = false;
  std::string pauseKeyNote;
};

}  // namespace vistrel
