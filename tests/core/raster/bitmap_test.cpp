// MemoryBitmap, SubBitmap and clearBitmap: storage rules and addressing.
#include <cstdint>

#include <gtest/gtest.h>

#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"
#include "tests/support/flipped_bitmap.h"

namespace vistrel {
namespace {

// Looks at the address as a number; 64 bytes hold 16 pixels.
bool isAligned64(const void* address) { return reinterpret_cast<std::uintptr_t>(address) % 64 == 0; }

TEST(MemoryBitmap, RowSpanFollowsAlignment) {
  // Spans count pixels, not bytes. Width 10 rounds up to 12 for alignment 4 and to 16 for 8.
  // Alignment 6 leaves it at 10, where the next multiple would be 12, and alignment 32 gives 16
  // rather than 32.
  struct Case {
    int width, alignment, rowSpan;
  } cases[] = {{10, 4, 12}, {10, 0, 10},  {10, 1, 10},  {10, 2, 10}, {10, 6, 10},
               {10, 8, 16}, {10, 32, 16}, {17, 16, 32}, {12, 4, 12}};
  for (const Case& c : cases) {
    MemoryBitmap bitmap(c.width, 5, c.alignment);
    EXPECT_EQ(bitmap.getRowSpan(), c.rowSpan) << c.width << " aligned to " << c.alignment;
    EXPECT_TRUE(isAligned64(bitmap.getBits()));
    EXPECT_FALSE(bitmap.isFlipped());
    EXPECT_EQ(bitmap.getDC(), nullptr);
  }
}

TEST(MemoryBitmap, EmptySizesHaveNoPixels) {
  // One zero or negative side empties the whole bitmap: the 5 x 0 case must report a width of 0
  // too, so that callers never see a width without pixels.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {5, -3}}) {
    MemoryBitmap bitmap(w, h, 4);
    EXPECT_EQ(bitmap.getBits(), nullptr);
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getHeight(), 0);
  }
}

TEST(MemoryBitmap, ResizeKeepsBlockWhenShrinkingAndFreesAtZero) {
  MemoryBitmap bitmap(10, 5, 4);
  Pixel* const original = bitmap.getBits();
  // False means the size was already the one asked for.
  EXPECT_FALSE(bitmap.resize(10, 5));
  // 6 x 4 needs 8 * 4 = 32 pixels and the block holds 12 * 5 = 60, so the pointer stays the same
  // while the row span is worked out anew. Code that keeps the old span would address the wrong
  // pixels.
  EXPECT_TRUE(bitmap.resize(6, 4));
  EXPECT_EQ(bitmap.getBits(), original);
  EXPECT_EQ(bitmap.getRowSpan(), 8);
  EXPECT_TRUE(bitmap.resize(0, 7));
  EXPECT_EQ(bitmap.getBits(), nullptr);
  EXPECT_EQ(bitmap.getWidth(), 0);
  EXPECT_EQ(bitmap.getHeight(), 0);
  // A bitmap emptied by a resize must be able to take storage again.
  EXPECT_TRUE(bitmap.resize(3, 3));
  EXPECT_NE(bitmap.getBits(), nullptr);
}

TEST(MemoryBitmap, GrowingGivesUsableAlignedPixels) {
  MemoryBitmap bitmap(4, 4, 4);
  ASSERT_TRUE(bitmap.resize(300, 200));
  ASSERT_NE(bitmap.getBits(), nullptr);
  EXPECT_TRUE(isAligned64(bitmap.getBits()));
  clearBitmap(&bitmap, 0x12345678);
  // The last pixel of the last row: 300 is already a multiple of 4, so its index is 299 + 199 *
  // 300 = 59999, far past the 16 pixels held at first.
  EXPECT_EQ(bitmap.getBits()[299 + 199 * bitmap.getRowSpan()], 0x12345678u);
}

TEST(MemoryBitmap, SizesBeyondTheLimitLeaveItEmpty) {
  // 40000 x 40000 x 4 bytes overflows a 32-bit int; it must not wrap around.
  MemoryBitmap huge(40000, 40000, 4);
  EXPECT_EQ(huge.getBits(), nullptr);
  EXPECT_EQ(huge.getWidth(), 0);
  MemoryBitmap small(2, 2, 4);
  // The result tells that the size changed, not that there are pixels now: it is true although the
  // bitmap ends up empty.
  EXPECT_TRUE(small.resize(40000, 40000));
  EXPECT_EQ(small.getBits(), nullptr);
  EXPECT_EQ(small.getHeight(), 0);
}

TEST(SubBitmap, ClipsToParent) {
  MemoryBitmap parent(20, 8, 4);
  struct Case {
    // The position is corrected before the size is cut. With x = -5 the view moves to 0 and keeps
    // its width of 10, where a plain intersection would leave 5; its height is cut to 8 - 2 = 6.
    int x, y, w, h, width, height;
    const char* what;
  } cases[] = {
      {-5, 2, 10, 10, 10, 6, "negative x moves to 0"},
      {25, 0, 10, 10, 0, 0, "outside to the right"},
      {0, 8, 10, 10, 0, 0, "outside below"},
      {15, 7, 10, 10, 5, 1, "clipped at both far edges"},
  };
  for (const Case& c : cases) {
    SubBitmap sub(&parent, c.x, c.y, c.w, c.h);
    EXPECT_EQ(sub.getWidth(), c.width) << c.what;
    EXPECT_EQ(sub.getHeight(), c.height) << c.what;
    // The span stays the parent's even when nothing is left of the view, because rows are stepped
    // in the parent's storage.
    EXPECT_EQ(sub.getRowSpan(), parent.getRowSpan());
  }
  SubBitmap orphan(nullptr, 0, 0, 5, 5);
  EXPECT_EQ(orphan.getBits(), nullptr);
  EXPECT_EQ(orphan.getWidth(), 0);
  EXPECT_EQ(orphan.getRowSpan(), 0);
}

TEST(SubBitmap, AddressesTheParentsPixelsAsSeen) {
  MemoryBitmap topDown(6, 5, 4);
  testing::FlippedBitmap bottomUp(6, 5, 8);
  // Both row orders run through the same checks; the casts give the list a single element type.
  for (PixelBitmap* parent : {static_cast<PixelBitmap*>(&topDown), static_cast<PixelBitmap*>(&bottomUp)}) {
    // Each value names its own position, as x stays below 10. The view's (0, 0) must therefore
    // read 12, from row 1 and column 2 of the parent.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) rowAddress(*parent, y)[x] = static_cast<Pixel>(y * 10 + x);
    SubBitmap sub(parent, 2, 1, 3, 3);
    EXPECT_EQ(sub.isFlipped(), parent->isFlipped());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(rowAddress(sub, y)[x], static_cast<Pixel>((y + 1) * 10 + x + 2));
  }
}

TEST(SubBitmap, ResizeReclipsAtItsPosition) {
  MemoryBitmap parent(20, 8, 4);
  SubBitmap sub(&parent, 4, 4, 2, 2);
  // The size asked for is cut against the parent from the view's own corner (4, 4): 20 - 4 = 16
  // wide and 8 - 4 = 4 high.
  EXPECT_TRUE(sub.resize(100, 100));
  EXPECT_EQ(sub.getWidth(), 16);
  EXPECT_EQ(sub.getHeight(), 4);
}

TEST(ClearBitmap, LeavesPaddingAndAbsentBitmapsAlone) {
  MemoryBitmap bitmap(10, 3, 4);  // row span 12
  // Fills the padding as well, so that a clear running over the whole span would overwrite the 7s
  // in columns 10 and 11.
  for (int i = 0; i < 12 * 3; ++i) bitmap.getBits()[i] = 7;
  clearBitmap(&bitmap, 0xFF00FF00);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(bitmap.getBits()[y * 12 + x], 0xFF00FF00u);
    EXPECT_EQ(bitmap.getBits()[y * 12 + 10], 7u);
    EXPECT_EQ(bitmap.getBits()[y * 12 + 11], 7u);
  }
  // Nothing to compare here: a null or an empty bitmap only has to be passed over without touching
  // memory.
  clearBitmap(nullptr, 0);
  MemoryBitmap empty(0, 0, 4);
  clearBitmap(&empty, 0);
}

}  // namespace
}  // namespace vistrel
