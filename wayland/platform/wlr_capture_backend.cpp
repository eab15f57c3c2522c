// WlrCaptureBackend: the connection, the output found by name, and the
// ScreencopyGrabber on its area; frames in plain memory.
#include "wayland/platform/wlr_capture_backend.h"

#include "recording/run_problems.h"
#include "wayland/platform/screencopy_grabber.h"
#include "wayland/platform/wayland_connection.h"

namespace vistrel {

namespace {

// Owns the connection and refers to one output inside it, so the reference holds as long as the
// connection does. The grabber exists only from startGrabbing on.
class WlrCaptureBackend final : public CaptureBackend {
 public:
  WlrCaptureBackend(std::unique_ptr<WaylandConnection> connection, WaylandOutput& output)
      : connection(std::move(connection)), output(output) {}
  // The grabber uses the connection, so it goes first.
  ~WlrCaptureBackend() override { frameGrabber.reset(); }

  std::string outputName() const override { return "the output " + output.name; }
  OutputSize outputSize() const override { return OutputSize{output.logicalWidth, output.logicalHeight}; }

  FrameBitmapFactory frameBitmaps() override { return memoryFrameBitmaps(); }

  std::string startGrabbing(const ScreenRect& area, CaptureOverlays overlays) override {
    // Refused before a grabber is made, so serviceEvents and framesGrabbed still find none and
    // report nothing.
    if (overlays.pressRings) return pressRingsUnavailableProblem();
    frameGrabber = std::make_unique<ScreencopyGrabber>(*connection, output, area, overlays.cursor);
    // The grabber's text is a fragment without a full stop; the sentence is built around it, and
    // an empty one passes through as success.
    const std::string problem = frameGrabber->start();
    return problem.empty() ? problem : "cannot record " + outputName() + ": " + problem + ".";
  }
  // Needs an earlier startGrabbing that got past the press-ring check; before that the pointer is
  // null.
  FrameGrabber& grabber() override { return *frameGrabber; }

  std::string serviceEvents() override {
    const std::string problem = frameGrabber ? frameGrabber->service() : std::string();
    return problem.empty() ? problem : problem + "; the recording stopped.";
  }

  long long framesGrabbed() const override { return frameGrabber ? frameGrabber->framesGrabbed() : 0; }

 private:
  std::unique_ptr<WaylandConnection> connection;
  WaylandOutput& output;
  std::unique_ptr<ScreencopyGrabber> frameGrabber;
};

}  // namespace

// Each check fills problem and returns without a backend; the connection then closes as its
// unique_ptr goes out of scope.
WlrOpening openWlrCaptureBackend(const std::string& outputName) {
  WlrOpening opening;
  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open(&opening.problem);
  if (!connection) return opening;
  if (connection->screencopy() == nullptr) {
    // Set on this path alone: the compositor answered, so a caller can tell this from a failed
    // connection and try another way.
    opening.notOffered = true;
    opening.problem =
        "the Wayland compositor offers no screen copy (zwlr_screencopy_manager_v1); try --backend portal.";
    return opening;
  }
  WaylandOutput* output = connection->findOutput(outputName);
  if (output == nullptr) {
    const std::string names = connection->outputNames();
    opening.problem = outputName.empty() ? "the Wayland compositor shows no output."
                                         : "there is no output \"" + outputName + "\"" +
                                               (names.empty() ? std::string(".") : "; there are: " + names + ".");
    return opening;
  }
  // findOutput has already tried the mode divided by the scale, so a size of 0 here means neither
  // source gave one.
  if (output->logicalWidth <= 0 || output->logicalHeight <= 0) {
    opening.problem = "the Wayland compositor did not say the size of the output " + output->name + ".";
    return opening;
  }
  // Moving the unique_ptr moves neither the connection nor its heap-allocated outputs, so the
  // reference to *output stays valid.
  opening.backend = std::make_unique<WlrCaptureBackend>(std::move(connection), *output);
  return opening;
}

}  // namespace vistrel
