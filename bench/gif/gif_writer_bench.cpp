// Speed of the GIF writer per frame and of the octree quantiser per pixel,
// on screen-like content.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/gif/screen_content.h"
#include "gif/gif_anim_writer.h"
#include "gif/octree_quantiser.h"
#include "raster/sub_bitmap.h"

namespace vistrel::bench {
namespace {

// Whole frames, alternately scrolled by one line, so that every frame
// changes nearly everywhere (the worst case for a terminal that scrolls).
void writeFullFrames(benchmark::State& state) {
  // The three ranges follow the order of each Args list in the registration below: width, height,
  // then 0 or 1 for transparency.
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int transparency = state.range(2) != 0 ? GifTransparencyOn : GifTransparencyOff;
  // Both pictures are made before the loop, so drawing them stays out of the measured time.
  const auto first = screenFrame(width, height, 0);
  const auto second = screenFrame(width, height, 1);
  auto writer = beginGifAnimOnFile(std::tmpfile(), width, height, transparency);
  if (!writer) {
    state.SkipWithError("cannot open a temporary file");
    return;
  }
  long long frames = 0;
  for (auto _ : state) {
    const MemoryBitmap& frame = frames % 2 == 0 ? *first : *second;
    if (!writeGifFrame(writer.get(), frame, 0, 0, 100, 0)) state.SkipWithError("write failed");
    ++frames;
  }
  endGifAnim(std::move(writer));
  // Items are pixels. The product starts with the long long frame count, because at 2,073,600
  // pixels per full-screen frame an int would overflow after 1035 frames.
  state.SetItemsProcessed(frames * width * height);
}
BENCHMARK(writeFullFrames)
    ->ArgNames({"width", "height", "transparency"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

// A 96 x 24 rectangle (a few words being typed) on a 1920 x 1080 screen.
void writeSmallRectangle(benchmark::State& state) {
  const int transparency = state.range(0) != 0 ? GifTransparencyOn : GifTransparencyOff;
  const auto first = screenFrame(1920, 1080, 0);
  const auto second = screenFrame(1920, 1080, 3);
  auto writer = beginGifAnimOnFile(std::tmpfile(), 1920, 1080, transparency);
  if (!writer) {
    state.SkipWithError("cannot open a temporary file");
    return;
  }
  // The rectangles need a full picture beneath them. Writing it here, ahead of the loop, keeps its
  // cost out of the figures.
  writeGifFrame(writer.get(), *first, 0, 0, 100, 0);
  // Both patches come from the same place they are written back to, 400, 300. Patch 0 repeats what
  // the first frame already put there; from then on the two pictures alternate. The frames they
  // point into must outlive the loop.
  const SubBitmap patches[2] = {SubBitmap(first.get(), 400, 300, 96, 24), SubBitmap(second.get(), 400, 300, 96, 24)};
  long long frames = 0;
  for (auto _ : state) {
    if (!writeGifFrame(writer.get(), patches[frames % 2], 400, 300, 100, 0)) state.SkipWithError("write failed");
    ++frames;
  }
  endGifAnim(std::move(writer));
  state.SetItemsProcessed(frames * 96 * 24);
}
BENCHMARK(writeSmallRectangle)->ArgName("transparency")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void quantiserAdd(benchmark::State& state) {
  const auto frame = screenFrame(1920, 1080, 0);
  OctreeQuantiser quantiser(256);
  for (auto _ : state) {
    // Each pass starts over, since colours left from the previous pass would change the work being
    // measured. The reset is therefore part of the time.
    quantiser.reset(256);
    quantiser.addBitmap(*frame);
    benchmark::DoNotOptimize(quantiser.leaves());
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations()) * 1920 * 1080);
}
BENCHMARK(quantiserAdd)->Unit(benchmark::kMillisecond);

// Every pixel is a different colour here, so runs do not help.
void quantiserAddNoise(benchmark::State& state) {
  MemoryBitmap frame(640, 480, 4);
  unsigned seed = 12345;
  for (int y = 0; y < 480; ++y) {
    // The fixed seed gives the same noise on every run, and unsigned arithmetic wraps without
    // harm. The shift drops the weak low bits of the generator and leaves 24 bits of colour: the
    // first state, 0xD3DC167E, gives pixel 0xD3DC16.
    for (int x = 0; x < 640; ++x) rowAddress(frame, y)[x] = (seed = seed * 1103515245u + 12345u) >> 8;
  }
  OctreeQuantiser quantiser(256);
  for (auto _ : state) {
    quantiser.reset(256);
    quantiser.addBitmap(frame);
    benchmark::DoNotOptimize(quantiser.leaves());
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations()) * 640 * 480);
}
BENCHMARK(quantiserAddNoise)->Unit(benchmark::kMillisecond);

void quantiserLookup(benchmark::State& state) {
  const auto frame = screenFrame(640, 480, 0);
  OctreeQuantiser quantiser(256);
  // The tree is filled once, outside the loop, so only lookups are timed.
  quantiser.addBitmap(*frame);
  Pixel palette[256];
  quantiser.getPalette(palette);
  long long pixels = 0;
  for (auto _ : state) {
    // Adding up the indexes keeps the lookups from being optimised away. With indexes up to 255,
    // one pass reaches at most 78,336,000, which fits an int.
    int sum = 0;
    for (int y = 0; y < 480; ++y) {
      const Pixel* row = rowAddress(*frame, y);
      // Neighbouring colours differ, so every call walks the tree.
      for (int x = 0; x < 640; ++x) sum += quantiser.paletteIndexOf(row[x] ^ static_cast<Pixel>(x * 0x010203));
    }
    benchmark::DoNotOptimize(sum);
    pixels += 640 * 480;
  }
  state.SetItemsProcessed(pixels);
}
BENCHMARK(quantiserLookup)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrel::bench

BENCHMARK_MAIN();
