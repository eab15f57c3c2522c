// Writes a benchmark scene as raw 32-bit frames (bytes blue, green, red,
// alpha; top row first), so that other encoders can be timed on exactly the
// frames the capture stream benchmark uses.
//   capture_stream_scene SCENE WIDTHxHEIGHT FRAMES OUTPUT
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/capture_stream/scenes.h"

int main(int argc, char** argv) {
  using namespace vistrel;
  bench::Scene scene;
  int width = 0;
  int height = 0;
  const int frames = argc == 5 ? std::atoi(argv[3]) : 0;
  if (argc != 5 || !bench::sceneNamed(argv[1], &scene) || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 ||
      width < 1 || height < 1 || width > 8192 || height > 8192 || frames < 1) {
    std::fprintf(stderr, "usage: capture_stream_scene static|typing|scrolling|noise|photo|terminal WIDTHxHEIGHT FRAMES OUTPUT\n");
    return 2;
  }
  std::FILE* output = std::fopen(argv[4], "wb");
  if (output == nullptr) {
    std::fprintf(stderr, "capture_stream_scene: cannot create %s\n", argv[4]);
    return 1;
  }
  bench::SceneFrames sequence(scene, width, height, frames);
  for (int i = 0; i < frames; ++i) {
    const PixelBitmap& frame = sequence.frame(i);
    for (int y = 0; y < height; ++y) {
      if (std::fwrite(rowAddress(frame, y), sizeof(Pixel), static_cast<std::size_t>(width), output) !=
          static_cast<std::size_t>(width)) {
        std::fprintf(stderr, "capture_stream_scene: cannot write %s\n", argv[4]);
        std::fclose(output);
        return 1;
      }
    }
  }
  return std::fclose(output) == 0 ? 0 : 1;
}
