// --info and --frames. Both read the stream to its end (or to the damage)
// and exit non-zero when it is damaged, after using every complete group.
#include "tools/convert/vrl_inspection.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "capture_stream/capture_stream_reader.h"
#include "raster/memory_bitmap.h"
#ifdef VISTREL_CONVERT_HAS_PNG
#include "tools/png/png_file.h"
#endif

namespace vistrel::convert {

namespace {

int printInfo(const std::string& path) {
  // Every group is checked, but no frame is rebuilt, so the summary of any
  // file takes only a few small buffers.
  ReadOptions options;
  options.frames = false;
  auto reader = CaptureStreamReader::open(path, options);
  long long frames = 0;
  long long durationMs = 0;
  int groups = 0;
  GroupInfo first;
  while (reader->nextGroup()) {
    if (groups == 0) first = reader->group();
    ++groups;
    frames += reader->group().frameCount;
    for (std::int32_t delay : reader->group().delays) durationMs += delay;
  }
  if (reader->stop() == ReadStop::ReadFailed && groups == 0) {
    std::fprintf(stderr, "vistrel-convert: cannot open %s\n", path.c_str());
    return 1;
  }
  std::printf("file: %s (%llu bytes)\n", path.c_str(), static_cast<unsigned long long>(reader->fileSize()));
  if (groups > 0) {
    std::printf("size: %d x %d pixels, tiles of %d x %d\n", first.width, first.height, first.tileWidth,
                first.tileHeight);
  }
  std::printf("groups: %d\nframes: %lld\n", groups, frames);
  std::printf("duration: %lld.%03lld s (the sum of the recorded delays)\n", durationMs / 1000,
              (durationMs < 0 ? -durationMs : durationMs) % 1000);
  const bool damaged = reader->stop() != ReadStop::End;
  std::printf("damage: %s\n", damaged ? reader->stopMessage().c_str() : "none");
  return damaged ? 1 : 0;
}

int writeFrames(const std::string& directory, const std::string& path) {
#ifndef VISTREL_CONVERT_HAS_PNG
  (void)directory;
  (void)path;
  std::fprintf(stderr, "vistrel-convert: --frames is not available in this build (it has no PNG writer)\n");
  return 1;
#else
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "vistrel-convert: cannot create %s: %s\n", directory.c_str(), error.message().c_str());
    return 1;
  }
  auto reader = CaptureStreamReader::open(path);
  long long frames = 0;
  std::unique_ptr<MemoryBitmap> bitmap;
  while (reader->nextGroup()) {
    const GroupInfo& group = reader->group();
    if (!bitmap) bitmap = std::make_unique<MemoryBitmap>(group.width, group.height, 4);
    if (!hasPixels(bitmap.get())) {
      std::fprintf(stderr, "vistrel-convert: not enough memory for %d x %d frames\n", group.width, group.height);
      return 1;
    }
    while (const StoredPixel* pixels = reader->nextFrame()) {
      expandStoredFrame(pixels, group.width, group.height, *bitmap);
      char name[32];
      std::snprintf(name, sizeof name, "frame-%06lld.png", ++frames);
      const std::string file = (std::filesystem::path(directory) / name).string();
      if (!writePng(file, *bitmap)) {
        std::fprintf(stderr, "vistrel-convert: cannot write %s\n", file.c_str());
        return 1;
      }
    }
  }
  if (reader->stop() != ReadStop::End) {
    std::fprintf(stderr, "vistrel-convert: %s: %s; %lld frames written\n", path.c_str(), reader->stopMessage().c_str(),
                 frames);
    return 1;
  }
  return 0;
#endif
}

int inspectionUsage(const char* message) {
  std::fprintf(stderr, "vistrel-convert: %s (see vistrel-convert --help)\n", message);
  return 2;
}

}  // namespace

int runVrlInspection(int argc, char** argv) {
  if (argc < 2) return -1;
  const std::string mode = argv[1];
  if (mode == "--info") {
    if (argc != 3) return inspectionUsage("--info takes one INPUT.vrl");
    return printInfo(argv[2]);
  }
  if (mode == "--frames") {
    if (argc != 4) return inspectionUsage("--frames takes a DIRECTORY and one INPUT.vrl");
    return writeFrames(argv[2], argv[3]);
  }
  return -1;
}

}  // namespace vistrel::convert
