// The PNG frames sink. PNG holds no time, so the frames' times are dropped;
// a frame that cannot be written stops nothing else but makes the output
// incomplete, which finish reports.
#include "tools/convert/png_frames_sink.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef VISTREL_CONVERT_HAS_PNG
#include "tools/png/png_file.h"
#endif

namespace vistrel::convert {

#ifdef VISTREL_CONVERT_HAS_PNG
namespace {

class PngFramesSink final : public FrameSink {
 public:
  explicit PngFramesSink(const std::string& directory) : folder(std::filesystem::u8path(directory)) {}

  void addFrame(const PixelBitmap& frame, int) override {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", ++written);
    const std::string path = (folder / name).u8string();
    if (failedPath.empty() && !writePng(path, frame)) failedPath = path;
  }

  std::string finish(long long, int) override {
    if (failedPath.empty()) return {};
    return failedPath + " could not be written";
  }

  // The folder may hold other files, so it stays.
  std::string discard() override { return "no frame was written"; }

 private:
  std::filesystem::path folder;
  long long written = 0;
  std::string failedPath;
};

}  // namespace

std::unique_ptr<FrameSink> createPngFramesSink(const std::string& directory, std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::u8path(directory), error);
  if (error) {
    problem = "the folder could not be created (" + error.message() + ")";
    return nullptr;
  }
  return std::make_unique<PngFramesSink>(directory);
}
#else
std::unique_ptr<FrameSink> createPngFramesSink(const std::string&, std::string& problem) {
  problem = "--frames is not available in this build (it has no PNG writer)";
  return nullptr;
}
#endif

}  // namespace vistrel::convert
