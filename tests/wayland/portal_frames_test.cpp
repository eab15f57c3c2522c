// The portal's frames: the placed area found in the monitor's pixels at
// every scale, the sizes a buffer and its cursor declare checked against
// the bytes that hold them (huge, overflowing, negative), the cursor blended
// by its alpha and clipped at the edges, and the latest picture handed from
// one thread to another whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "raster/memory_bitmap.h"
#include "wayland/portal/portal_frames.h"

namespace vistrel {
namespace {

TEST(PortalFrames, PhysicalAreaScalesTheLogicalAreaToTheMonitorsPixels) {
  struct Case {
    ScreenRect logical;
    int logicalWidth, logicalHeight, pictureWidth, pictureHeight;
    ScreenRect expected;
  } cases[] = {
      {{100, 50, 640, 480}, 1920, 1080, 1920, 1080, {100, 50, 640, 480}},
      {{100, 50, 640, 480}, 1920, 1080, 3840, 2160, {200, 100, 1280, 960}},  // scale 2
      {{1, 1, 3, 3}, 1280, 720, 1920, 1080, {1, 1, 5, 5}},                   // scale 1.5: edges rounded down
      {{0, 0, 1920, 1080}, 1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
      {{1900, 0, 40, 10}, 1920, 1080, 1920, 1080, {}},  // past the right edge
      {{-1, 0, 10, 10}, 1920, 1080, 1920, 1080, {}},
      {{0, 0, 10, 10}, 0, 1080, 1920, 1080, {}},  // no logical size
      {{0, 0, 10, 10}, 1920, 1080, 0, 1080, {}},
      {{0, 0, 1, 1}, 1920, 1080, 960, 540, {}},                            // half a pixel: nothing
      {{0, 0, 0x7FFFFFFF, 1}, 0x7FFFFFFF, 1, 16384, 1, {0, 0, 16384, 1}},  // no overflow
  };
  for (const Case& c : cases) {
    const ScreenRect got = physicalArea(c.logical, c.logicalWidth, c.logicalHeight, c.pictureWidth, c.pictureHeight);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

TEST(PortalFrames, BufferViewRefusesSizesTheBufferCannotHold) {
  std::vector<std::uint8_t> memory(4 * 10 * 10 + 64);
  const std::uint8_t* data = memory.data();
  struct Case {
    std::size_t maxSize;
    std::uint32_t offset;
    std::int32_t stride;
    std::uint32_t width, height;
    bool accepted;
  } cases[] = {
      {400, 0, 40, 10, 10, true},          {400, 0, 0, 10, 10, true},              // packed rows
      {464, 64, 40, 10, 10, true},                                                 // from an offset
      {399, 0, 40, 10, 10, false},                                                 // a byte short
      {400, 1, 40, 10, 10, false},         {4000, 0, 39, 10, 10, false},           // a row longer than its stride
      {4000, 0, -40, 10, 10, false},       {400, 0xFFFFFFFFu, 40, 10, 10, false},  // offset past everything
      {400, 0, 0x7FFFFFFF, 10, 10, false},                                         // a huge stride
      {400, 0, 40, 0x80000000u, 1, false},                                         // a huge width
      {400, 0, 40, 10, 0, false},          {400, 0, 40, 0, 10, false},
  };
  for (const Case& c : cases) {
    const ShmView view = bufferView(data, c.maxSize, c.offset, c.stride, c.width, c.height, ShmLayout::BlueGreenRedPad);
    EXPECT_EQ(view.bytes != nullptr, c.accepted) << c.maxSize << " " << c.offset << " " << c.stride << " " << c.width;
    if (c.accepted) {
      EXPECT_EQ(view.stride, 40);
      EXPECT_EQ(view.bytes, data + c.offset);
    }
  }
  EXPECT_EQ(bufferView(data, 400, 0, 40, 10, 10, ShmLayout::Unsupported).bytes, nullptr);
  EXPECT_EQ(bufferView(nullptr, 400, 0, 40, 10, 10, ShmLayout::BlueGreenRedPad).bytes, nullptr);
}

TEST(PortalFrames, TheAreaIsCutFromTheMonitorsPicture) {
  // A 4 x 3 monitor picture of R G B X bytes whose pixel (x, y) has red x,
  // green y, blue 7.
  std::vector<std::uint8_t> bytes(4 * 4 * 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = &bytes[static_cast<std::size_t>(y) * 16 + 4 * x];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
      p[3] = 0xFF;
    }
  }
  const ShmView whole = bufferView(bytes.data(), bytes.size(), 0, 16, 4, 3, ShmLayout::RedGreenBluePad);
  const ShmView part = subView(whole, ScreenRect{1, 1, 2, 2});
  MemoryBitmap picture(2, 2, 1);
  copyShmBox(part, ScreenRect{0, 0, 2, 2}, picture);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(rowAddress(picture, y)[x], 7u | static_cast<Pixel>(1 + y) << 8 | static_cast<Pixel>(1 + x) << 16);
    }
  }
}

TEST(PortalFrames, CursorBitmapsAreReadOnlyWhenTheyFit) {
  // 2 x 2 B G R A pixels, a stride of 12 bytes.
  const std::vector<std::uint8_t> bitmap = {10, 20, 30, 255, 1, 2, 3, 128, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 64};
  CastCursor cursor;
  cursor.hotspotX = 1;
  ASSERT_TRUE(readCursorBitmap(bitmap.data(), bitmap.size(), 2, 2, 12, ShmLayout::BlueGreenRedPad, &cursor));
  EXPECT_EQ(cursor.width, 2);
  EXPECT_EQ(cursor.hotspotX, 1);
  EXPECT_EQ(cursor.pixels[0], 0xFF1E140Au);
  EXPECT_EQ(cursor.pixels[1], 0x80030201u);
  EXPECT_EQ(cursor.pixels[3], 0x40090909u);

  const CastCursor before = cursor;
  EXPECT_FALSE(readCursorBitmap(bitmap.data(), bitmap.size() - 1, 2, 2, 12, ShmLayout::BlueGreenRedPad, &cursor));
  EXPECT_FALSE(readCursorBitmap(bitmap.data(), bitmap.size(), 2, 2000, 12, ShmLayout::BlueGreenRedPad, &cursor));
  EXPECT_FALSE(
      readCursorBitmap(bitmap.data(), bitmap.size(), MaxCastCursorSide + 1, 1, 0, ShmLayout::BlueGreenRedPad, &cursor));
  EXPECT_FALSE(readCursorBitmap(bitmap.data(), bitmap.size(), 2, 2, -12, ShmLayout::BlueGreenRedPad, &cursor));
  EXPECT_EQ(cursor.pixels, before.pixels);
}

TEST(PortalFrames, TheCursorIsBlendedAtItsHotspotAndClippedAtTheEdges) {
  CastCursor cursor;
  cursor.width = 2;
  cursor.height = 1;
  cursor.hotspotX = 1;
  cursor.pixels = {0xFFFFFFFFu, 0x80000000u};  // opaque white, half-transparent black
  MemoryBitmap picture(3, 2, 1);
  clearBitmap(&picture, 0x00C8C8C8u);
  drawCursor(cursor, 1, 1, picture);  // white at (0, 1), black at (1, 1)
  EXPECT_EQ(rowAddress(picture, 1)[0], 0x00FFFFFFu);
  EXPECT_EQ(rowAddress(picture, 1)[1], 0x00646464u);
  EXPECT_EQ(rowAddress(picture, 1)[2], 0x00C8C8C8u);
  EXPECT_EQ(rowAddress(picture, 0)[0], 0x00C8C8C8u);
  // Half off every edge, and far off: only the pixels on the picture change.
  drawCursor(cursor, 0, 0, picture);
  EXPECT_EQ(rowAddress(picture, 0)[0], 0x00646464u);
  drawCursor(cursor, -2000000000, 2000000000, picture);
  drawCursor(cursor, 0x7FFFFFFF, -0x7FFFFFFF, picture);
  EXPECT_EQ(rowAddress(picture, 0)[1], 0x00C8C8C8u);
}

TEST(PortalFrames, TheLatestPictureIsHandedOverWholeAndOnlyOnceFresh) {
  LatestPicture latest(64, 16);
  ASSERT_TRUE(latest.usable());
  MemoryBitmap frame(64, 16, 1);
  bool fresh = true;
  std::int64_t stamp = 0;
  EXPECT_FALSE(latest.copyNewest(frame, &fresh, &stamp));

  // The writer fills each picture with one value; a torn picture would mix two.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (Pixel value = 1; value <= 3000; ++value) {
      clearBitmap(&latest.writable(), value);
      latest.publish(value);
    }
    done = true;
  });
  Pixel lastSeen = 0;
  while (!done || lastSeen != 3000) {
    if (!latest.copyNewest(frame, &fresh, &stamp)) continue;
    const Pixel first = rowAddress(frame, 0)[0];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 64; ++x) ASSERT_EQ(rowAddress(frame, y)[x], first);
    }
    EXPECT_EQ(static_cast<Pixel>(stamp), first);
    EXPECT_GE(first, lastSeen);
    lastSeen = first;
  }
  writer.join();
  EXPECT_TRUE(latest.copyNewest(frame, &fresh, &stamp));
  EXPECT_FALSE(fresh);
  EXPECT_EQ(rowAddress(frame, 15)[63], 3000u);
}

}  // namespace
}  // namespace vistrel
