// A colour octree, five levels deep, that reduces a frame to at most 255 or
// 256 colours and maps any colour to one of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/pixel_bitmap.h"

namespace vistrel {

// A colour's place among the 32 x 32 x 32 five-bit colours: its top five bits
// of red, green and blue, ordered [red][green][blue] as in fillIndexTable's
// table. Only these bits decide a colour's path through the tree.
constexpr int fiveBitKey(Pixel colour) {
  return static_cast<int>((colour >> 19 & 31) << 10 | (colour >> 11 & 31) << 5 | (colour >> 3 & 31));
}

// One node of the tree. Links are plain pointers into the quantiser's node
// pool; the quantiser owns every node.
struct OctreeNode {
  std::uint64_t pixelCount;
  std::uint64_t redSum;
  std::uint64_t greenSum;
  std::uint64_t blueSum;
  // 0: a leaf; 1..8: exactly one child, at index childState - 1; -1: two or
  // more children.
  int childState;
  // A leaf's palette entry; for an inner node that of the last leaf below it.
  int paletteIndex;
  // Chains the node in a reducible list or in the free list.
  OctreeNode* next;
  OctreeNode* children[8];
};

// One quantiser serves a whole recording: reset() empties the tree for each
// frame and returns its nodes to a free list, so once the pool has grown the
// per-frame work allocates nothing. Only the top five bits of red, green and
// blue are looked at; alpha is ignored. Not thread-safe.
class OctreeQuantiser {
 public:
  // Depth of the leaves below the root, and the lists of reducible nodes
  // (one per inner level).
  static constexpr int Depth = 5;

  explicit OctreeQuantiser(int maxColours);
  OctreeQuantiser(const OctreeQuantiser&) = delete;
  OctreeQuantiser& operator=(const OctreeQuantiser&) = delete;

  // Empties the tree. A limit larger than the current one drops the palette
  // cache, which is then rebuilt at the new size.
  void reset(int newMaxColours);

  // Adds every pixel, rows in storage order (isFlipped is not consulted).
  void addBitmap(const PixelBitmap& bitmap);
  // Adds the pixels of bitmap that differ from reference under mask, over
  // the area the two have in common, both read top to bottom as seen.
  void addChangedPixels(const PixelBitmap& bitmap, const PixelBitmap& reference, std::uint32_t mask);

  // Copies all maxColours palette entries (opaque colours, unused ones 0)
  // to out and answers the number of colours in use.
  int getPalette(Pixel* out);
  // The palette entry for colour. A colour never added gets the last leaf
  // below the deepest node on its path: a colour from the same region of the
  // colour cube, not necessarily the nearest.
  int paletteIndexOf(Pixel colour);
  // Writes paletteIndexOf of every colour reduced to five bits per channel
  // into table (32 x 32 x 32 entries, [red][green][blue]) in one walk of the
  // tree: a node without a child on a path answers for the whole block of
  // colours below that missing child.
  void fillIndexTable(std::uint8_t* table);

  int maximumColours() const { return maxColours; }
  int leaves() const { return leafCount; }

 private:
  // Sums of pixels whose five-bit colour was already added in this frame,
  // not yet added to the nodes on their path.
  struct DeferredSums {
    std::uint64_t pixelCount;
    std::uint64_t redSum;
    std::uint64_t greenSum;
    std::uint64_t blueSum;
  };
  static constexpr int FiveBitColours = 32 * 32 * 32;

  OctreeNode* takeNode();
  void releaseSubtree(OctreeNode* node);
  // Adds count pixels of one colour; the tree ends up exactly as after
  // count single additions.
  void addRun(Pixel colour, std::uint64_t count);
  void addOne(Pixel colour);
  void addDeferredSums();
  void mergeOnce();
  void buildPalette();
  void assignPaletteIndices(OctreeNode* node, int& nextIndex);
  static void fillBlock(std::uint8_t* table, int depth, int red, int green, int blue, int index);
  static void fillIndicesBelow(std::uint8_t* table, const OctreeNode* node, int depth, int red, int green, int blue);

  int maxColours;
  int leafCount = 0;
  OctreeNode* root = nullptr;
  // reducible[k] holds nodes whose children lie at depth Depth - k.
  OctreeNode* reducible[Depth] = {};
  OctreeNode* freeNodes = nullptr;
  std::unique_ptr<Pixel[]> paletteCache;
  bool paletteValid = false;
  // A colour whose five-bit value was added before in this frame has a path
  // that ends on a leaf, and adding it again can neither create a leaf nor
  // merge: only the sums along its path grow. Those sums are gathered per
  // five-bit colour and added to the path when the palette is built.
  std::unique_ptr<DeferredSums[]> deferred;
  std::vector<std::uint16_t> deferredColours;
  std::uint64_t addedColours[FiveBitColours / 64] = {};
  // One row of the changed pixels addChangedPixels found, reused.
  std::vector<Pixel> changedPixels;
  // Storage of every node ever made, tree and free list alike.
  std::vector<std::unique_ptr<OctreeNode[]>> nodeBlocks;
  int unusedInLastBlock = 0;
};

}  // namespace vistrel
