// PortalCaptureBackend: the portal's session opened (its dialog seen once:
// the restore token it gives is kept in the settings file and handed back
// the next time), then the PipeWire stream of the monitor, cropped to the
// area.
#include "wayland/portal/portal_capture_backend.h"

#include "recording/ini_settings_file.h"
#include "recording/run_problems.h"
#include "recording/settings_store.h"
#include "system/settings_path.h"
#include "wayland/portal/pipewire_grabber.h"
#include "wayland/portal/screencast_portal.h"

namespace vistrel {

namespace {

// Tokens are short; a longer value is not one the portal gave.
constexpr std::size_t MaxTokenBytes = 511;

class PortalCaptureBackend final : public CaptureBackend {
 public:
  explicit PortalCaptureBackend(std::unique_ptr<ScreenCastSession> session) : session(std::move(session)) {}
  ~PortalCaptureBackend() override { frameGrabber.reset(); }

  std::string outputName() const override { return "the monitor the desktop's portal casts"; }
  OutputSize outputSize() const override {
    return OutputSize{session->stream().logicalWidth, session->stream().logicalHeight};
  }

  FrameBitmapFactory frameBitmaps() override { return memoryFrameBitmaps(); }

  std::string startGrabbing(const ScreenRect& area, CaptureOverlays overlays) override {
    if (overlays.pressRings) return pressRingsUnavailableProblem();
    const ScreenCastStream& cast = session->stream();
    frameGrabber = std::make_unique<PipewireGrabber>(area, cast.logicalWidth, cast.logicalHeight,
                                                     overlays.cursor && cast.cursorAsMetadata);
    const std::string problem = frameGrabber->start(cast.pipewireFd, cast.nodeId);
    return problem.empty() ? problem : "cannot record through the desktop's portal: " + problem + ".";
  }
  FrameGrabber& grabber() override { return *frameGrabber; }

  std::string serviceEvents() override {
    if (!session->service())
      return "the desktop ended the screen cast (the monitor may be gone); the recording stopped.";
    const std::string problem = frameGrabber ? frameGrabber->problem() : std::string();
    return problem.empty() ? problem : problem + "; the recording stopped.";
  }

  long long framesGrabbed() const override { return frameGrabber ? frameGrabber->framesGrabbed() : 0; }

 private:
  std::unique_ptr<ScreenCastSession> session;
  std::unique_ptr<PipewireGrabber> frameGrabber;
};

}  // namespace

std::unique_ptr<CaptureBackend> openPortalCaptureBackend(const std::string& outputName, std::string* problem) {
  if (!outputName.empty()) {
    *problem =
        "through the desktop's portal the monitor is chosen in the desktop's own dialog; record without "
        "--output.";
    return nullptr;
  }
  const IniSettingsFile settings(locateSettingsFile());
  const std::string token = settings.readText(SettingsKey::PortalToken, "", MaxTokenBytes);
  auto session = std::make_unique<ScreenCastSession>();
  std::string newToken;
  // The cursor is asked for always: leaving it out is the grabber's choice.
  const std::string why = session->open(token, true, &newToken);
  if (!why.empty()) {
    *problem = "cannot record through the desktop's portal: " + why + ".";
    return nullptr;
  }
  // A token is good for one use: the next recording needs the new one.
  if (newToken != token) settings.writeText(SettingsKey::PortalToken, newToken);
  return std::make_unique<PortalCaptureBackend>(std::move(session));
}

}  // namespace vistrel
