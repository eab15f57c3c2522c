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

bool isFrameFileName(const std::string& name) {
  // frame-, six digits or more, .png
  if (name.size() < 16 || name.compare(0, 6, "frame-") != 0 || name.compare(name.size() - 4, 4, ".png") != 0) {
    return false;
  }
  for (std::size_t i = 6; i < name.size() - 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

#ifdef VISTREL_CONVERT_HAS_PNG
namespace {

class PngFramesSink final : public FrameSink {
 public:
  explicit PngFramesSink(const std::string& directory) : folder(std::filesystem::u8path(directory)) {}

  void addFrame(const PixelBitmap& frame, long long) override {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", ++written);
    const std::string path = (folder / name).u8string();
    if (failedPath.empty() && !writePng(path, frame)) failedPath = path;
  }

  std::string finish(long long, long long) override {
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
  const std::filesystem::path folder = std::filesystem::u8path(directory);
  std::error_code error;
  // Frames of an earlier conversion would mix with these.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (isFrameFileName(entry->path().filename().u8string())) {
      problem =
          "the folder already holds frames (" + entry->path().filename().u8string() + "); give an empty or new folder";
      return nullptr;
    }
  }
  error.clear();
  std::filesystem::create_directories(folder, error);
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
