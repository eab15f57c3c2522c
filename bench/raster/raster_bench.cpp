// Whole-frame costs of the operations that run on every capture tick, each
// next to the plain memory operation over the same bytes as its yardstick:
// a Copy blit against memcpy, a comparison of identical frames against
// memcmp. Then the text drawing of the elapsed-time box, which also runs on
// every tick, beside a line of text in several scripts.
#include <cstring>

#include <benchmark/benchmark.h>

#include "raster/blit.h"
#include "raster/compare.h"
#include "raster/fill.h"
#include "raster/font.h"
#include "raster/memory_bitmap.h"

namespace vistrel {
namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr std::size_t FrameBytes = std::size_t{FrameWidth} * FrameHeight * sizeof(Pixel);

void paintFrame(MemoryBitmap& frame) {
  for (int y = 0; y < FrameHeight; ++y) {
    Pixel* row = rowAddress(frame, y);
    for (int x = 0; x < FrameWidth; ++x) row[x] = 0xFF000000u | static_cast<Pixel>(x * 2654435761u + y);
  }
}

struct FramePair {
  MemoryBitmap first{FrameWidth, FrameHeight, 4};
  MemoryBitmap second{FrameWidth, FrameHeight, 4};
  FramePair() {
    paintFrame(first);
    paintFrame(second);
  }
};

void countFrameBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FrameBytes));
}

void BM_BlitCopyFullStrength(benchmark::State& state) {
  FramePair frames;
  for (auto _ : state) {
    blit(&frames.second, &frames.first, 0, 0, 0, 0, FrameWidth, FrameHeight, 1.0f, Copy);
    benchmark::ClobberMemory();
  }
  countFrameBytes(state);
}
BENCHMARK(BM_BlitCopyFullStrength);

void BM_MemcpyFrame(benchmark::State& state) {
  FramePair frames;
  for (auto _ : state) {
    std::memcpy(frames.second.getBits(), frames.first.getBits(), FrameBytes);
    benchmark::ClobberMemory();
  }
  countFrameBytes(state);
}
BENCHMARK(BM_MemcpyFrame);

void BM_FillRectHalfStrength(benchmark::State& state) {
  MemoryBitmap frame(FrameWidth, FrameHeight, 4);
  paintFrame(frame);
  for (auto _ : state) {
    fillRect(&frame, 0, 0, FrameWidth, FrameHeight, 0xFF000000, 0.5f, Copy);
    benchmark::ClobberMemory();
  }
  countFrameBytes(state);
}
BENCHMARK(BM_FillRectHalfStrength);

void BM_CompareIdenticalFrames(benchmark::State& state) {
  FramePair frames;
  DiffRect changed;
  for (auto _ : state) {
    benchmark::DoNotOptimize(compareBitmaps(&frames.first, &frames.second, 0xFFFFFFFF, &changed));
    benchmark::ClobberMemory();
  }
  countFrameBytes(state);
}
BENCHMARK(BM_CompareIdenticalFrames);

void BM_MemcmpIdenticalFrames(benchmark::State& state) {
  FramePair frames;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(frames.first.getBits(), frames.second.getBits(), FrameBytes));
    benchmark::ClobberMemory();
  }
  countFrameBytes(state);
}
BENCHMARK(BM_MemcmpIdenticalFrames);

// One changed 64 x 64 block in the middle of the frame, as when a cursor or
// a small window part moves.
void BM_CompareOneChangedBlock(benchmark::State& state) {
  FramePair frames;
  for (int y = 500; y < 564; ++y)
    for (int x = 900; x < 964; ++x) rowAddress(frames.second, y)[x] ^= 0x00808080;
  DiffRect changed;
  for (auto _ : state) {
    benchmark::DoNotOptimize(compareBitmaps(&frames.first, &frames.second, 0xFFFFFFFF, &changed));
    benchmark::ClobberMemory();
  }
  countFrameBytes(state);
}
BENCHMARK(BM_CompareOneChangedBlock);

// Every pixel differs, but only in the alpha byte, which the recorder's mask
// ignores: the worst case, where each row is scanned under the mask.
void BM_CompareMaskedOutDifferences(benchmark::State& state) {
  FramePair frames;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) rowAddress(frames.second, y)[x] ^= 0x01000000;
  DiffRect changed;
  for (auto _ : state) {
    benchmark::DoNotOptimize(compareBitmaps(&frames.first, &frames.second, 0x00F8F8F8, &changed));
    benchmark::ClobberMemory();
  }
  countFrameBytes(state);
}
BENCHMARK(BM_CompareMaskedOutDifferences);

// The elapsed-time box's label: measured, then drawn, as on every frame.
void BM_ElapsedTimeLabel(benchmark::State& state) {
  MemoryBitmap frame(FrameWidth, FrameHeight, 4);
  paintFrame(frame);
  for (auto _ : state) {
    int width = 0;
    int height = 0;
    measureText("123:45", &width, &height);
    drawText(&frame, FrameWidth - width - 4, FrameHeight - height - 4, "123:45", 0xFFFFFFFF, 1.0f, Copy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ElapsedTimeLabel);

// A title line in Cyrillic, kanji, an emoji (a box) and Latin with an
// accent: every glyph beyond ASCII is a binary search in the tables.
void BM_MixedScriptsLine(benchmark::State& state) {
  const char* line =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x81\xD1\x8A\xD1\x91\xD0\xBC\xD0\xBA"
      "\xD0\xB0 \xE5\xBD\x95\xE5\xB1\x8F \xF0\x9F\x8E\xAC caf\xC3\xA9";
  MemoryBitmap frame(FrameWidth, FrameHeight, 4);
  paintFrame(frame);
  for (auto _ : state) {
    int width = 0;
    measureText(line, &width, nullptr);
    drawText(&frame, (FrameWidth - width) / 2, FrameHeight / 2, line, 0xFFFFFFFF, 1.0f, Copy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MixedScriptsLine);

}  // namespace
}  // namespace vistrel

BENCHMARK_MAIN();
