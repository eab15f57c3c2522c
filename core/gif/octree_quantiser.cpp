// OctreeQuantiser: colours enter a five-level octree (one bit of each channel
// per level); whenever the leaves outnumber the limit, the node that most
// recently got its second child on the deepest level that has one is folded
// into a single leaf. Leaves average the pixels that reached them, and the
// palette follows the tree's depth-first order.
#include "gif/octree_quantiser.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vistrel {
namespace {

constexpr int NodesPerBlock = 512;
// Below eight colours even the root can be merged into a leaf, and a later
// pixel then gives it children again; only from eight colours on does a
// colour added once keep a path that ends on a leaf.
constexpr int MinimumColoursToDefer = 8;

// Child slot of colour at depth (1 below the root, down to Depth): bit
// 8 - depth of red, green and blue, as red * 4 + green * 2 + blue.
inline int childIndex(Pixel colour, int depth) {
  const int bit = 8 - depth;
  return static_cast<int>(((colour >> (16 + bit)) & 1) << 2 | ((colour >> (8 + bit)) & 1) << 1 | ((colour >> bit) & 1));
}

inline void addPixels(OctreeNode* node, Pixel colour, std::uint64_t count) {
  node->pixelCount += count;
  node->redSum += count * static_cast<std::uint64_t>(redOf(colour));
  node->greenSum += count * static_cast<std::uint64_t>(greenOf(colour));
  node->blueSum += count * static_cast<std::uint64_t>(blueOf(colour));
}

}  // namespace

OctreeQuantiser::OctreeQuantiser(int limit) : maxColours(limit) { root = takeNode(); }

OctreeNode* OctreeQuantiser::takeNode() {
  OctreeNode* node;
  if (freeNodes != nullptr) {
    node = freeNodes;
    freeNodes = node->next;
  } else {
    if (unusedInLastBlock == 0) {
      nodeBlocks.push_back(std::make_unique<OctreeNode[]>(NodesPerBlock));
      unusedInLastBlock = NodesPerBlock;
    }
    node = &nodeBlocks.back()[NodesPerBlock - unusedInLastBlock];
    --unusedInLastBlock;
  }
  *node = OctreeNode{};
  return node;
}

void OctreeQuantiser::releaseSubtree(OctreeNode* node) {
  if (node->childState == 0) {
    --leafCount;
  } else if (node->childState > 0) {
    releaseSubtree(node->children[node->childState - 1]);
  } else {
    for (OctreeNode* child : node->children) {
      if (child != nullptr) releaseSubtree(child);
    }
  }
  // The links stay as they are; takeNode zeroes the node when it is reused.
  node->next = freeNodes;
  freeNodes = node;
}

void OctreeQuantiser::reset(int newMaxColours) {
  if (newMaxColours > maxColours) paletteCache.reset();
  releaseSubtree(root);
  leafCount = 0;
  maxColours = newMaxColours;
  paletteValid = false;
  for (OctreeNode*& list : reducible) list = nullptr;
  for (std::uint16_t key : deferredColours) deferred[key] = DeferredSums{};
  deferredColours.clear();
  std::fill(std::begin(addedColours), std::end(addedColours), 0);
  root = takeNode();
}

void OctreeQuantiser::addOne(Pixel colour) {
  root->pixelCount += 1;
  OctreeNode* node = root;
  for (int level = Depth - 1;; --level) {
    const int index = childIndex(colour, Depth - level);
    OctreeNode* child = node->children[index];
    const bool existed = child != nullptr;
    if (!existed) {
      if (node->childState == 0) {
        node->childState = index + 1;
      } else if (node->childState > 0) {
        node->childState = -1;
        node->next = reducible[level];
        reducible[level] = node;
      }
      child = takeNode();
      node->children[index] = child;
    }
    addPixels(child, colour, 1);
    if (existed && child->childState == 0) break;
    node = child;
    if (level == 0) {
      ++leafCount;
      break;
    }
  }
  if (leafCount > maxColours) mergeOnce();
}

void OctreeQuantiser::addRun(Pixel colour, std::uint64_t count) {
  const int key = fiveBitKey(colour);
  std::uint64_t& addedWord = addedColours[key >> 6];
  const std::uint64_t addedBit = std::uint64_t{1} << (key & 63);
  if (maxColours < MinimumColoursToDefer) {
    for (; count > 0; --count) addOne(colour);
    return;
  }
  if ((addedWord & addedBit) == 0) {
    addedWord |= addedBit;
    addOne(colour);
    if (--count == 0) return;
  }
  if (!deferred) {
    deferred = std::make_unique<DeferredSums[]>(FiveBitColours);
    deferredColours.reserve(FiveBitColours);
  }
  DeferredSums& sums = deferred[static_cast<std::size_t>(key)];
  if (sums.pixelCount == 0) deferredColours.push_back(static_cast<std::uint16_t>(key));
  sums.pixelCount += count;
  sums.redSum += count * static_cast<std::uint64_t>(redOf(colour));
  sums.greenSum += count * static_cast<std::uint64_t>(greenOf(colour));
  sums.blueSum += count * static_cast<std::uint64_t>(blueOf(colour));
}

void OctreeQuantiser::addDeferredSums() {
  for (std::uint16_t key : deferredColours) {
    DeferredSums& sums = deferred[key];
    const Pixel colour = static_cast<Pixel>((key >> 10) << 19 | ((key >> 5) & 31) << 11 | (key & 31) << 3);
    root->pixelCount += sums.pixelCount;
    OctreeNode* node = root;
    for (int depth = 1; depth <= Depth; ++depth) {
      node = node->children[childIndex(colour, depth)];
      if (node == nullptr) break;
      node->pixelCount += sums.pixelCount;
      node->redSum += sums.redSum;
      node->greenSum += sums.greenSum;
      node->blueSum += sums.blueSum;
      if (node->childState == 0) break;
    }
    sums = DeferredSums{};
  }
  deferredColours.clear();
}

void OctreeQuantiser::mergeOnce() {
  for (OctreeNode*& list : reducible) {
    if (list == nullptr) continue;
    OctreeNode* node = list;
    list = node->next;
    for (OctreeNode*& child : node->children) {
      if (child != nullptr) {
        releaseSubtree(child);
        child = nullptr;
      }
    }
    node->childState = 0;
    ++leafCount;
    return;
  }
}

void OctreeQuantiser::addBitmap(const PixelBitmap& bitmap) {
  paletteValid = false;
  const Pixel* row = bitmap.getBits();
  const int width = bitmap.getWidth();
  const int height = bitmap.getHeight();
  if (row == nullptr || width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y, row += bitmap.getRowSpan()) {
    int x = 0;
    while (x < width) {
      const Pixel colour = row[x];
      int end = x + 1;
      while (end < width && row[end] == colour) ++end;
      addRun(colour, static_cast<std::uint64_t>(end - x));
      x = end;
    }
  }
}

void OctreeQuantiser::addChangedPixels(const PixelBitmap& bitmap, const PixelBitmap& reference, std::uint32_t mask) {
  paletteValid = false;
  if (!hasPixels(&bitmap) || !hasPixels(&reference)) return;
  const int width = std::min(bitmap.getWidth(), reference.getWidth());
  const int height = std::min(bitmap.getHeight(), reference.getHeight());
  if (changedPixels.size() < static_cast<std::size_t>(width)) changedPixels.resize(static_cast<std::size_t>(width));
  Pixel* changed = changedPixels.data();
  // Adding a colour a times and then b times is adding it a + b times, so a
  // run goes on across unchanged pixels and row ends while the colour stays.
  Pixel runColour = 0;
  std::uint64_t runCount = 0;
  for (int y = 0; y < height; ++y) {
    const Pixel* row = rowAddress(bitmap, y);
    const Pixel* referenceRow = rowAddress(reference, y);
    // Gathering the changed pixels first keeps the comparison free of
    // branches, whose pattern on real content is unpredictable.
    int count = 0;
    for (int x = 0; x < width; ++x) {
      const Pixel colour = row[x];
      changed[count] = colour;
      count += ((colour ^ referenceRow[x]) & mask) != 0 ? 1 : 0;
    }
    int i = 0;
    while (i < count) {
      const Pixel colour = changed[i];
      int end = i + 1;
      while (end < count && changed[end] == colour) ++end;
      if (runCount != 0 && colour == runColour) {
        runCount += static_cast<std::uint64_t>(end - i);
      } else {
        if (runCount != 0) addRun(runColour, runCount);
        runColour = colour;
        runCount = static_cast<std::uint64_t>(end - i);
      }
      i = end;
    }
  }
  if (runCount != 0) addRun(runColour, runCount);
}

void OctreeQuantiser::assignPaletteIndices(OctreeNode* node, int& nextIndex) {
  if (node->childState == 0) {
    node->paletteIndex = nextIndex;
    paletteCache[nextIndex] = 0xFF000000u | static_cast<Pixel>(node->redSum / node->pixelCount) << 16 |
                              static_cast<Pixel>(node->greenSum / node->pixelCount) << 8 |
                              static_cast<Pixel>(node->blueSum / node->pixelCount);
    ++nextIndex;
    return;
  }
  if (node->childState > 0) {
    assignPaletteIndices(node->children[node->childState - 1], nextIndex);
  } else {
    for (OctreeNode* child : node->children) {
      if (child != nullptr) assignPaletteIndices(child, nextIndex);
    }
  }
  node->paletteIndex = nextIndex - 1;
}

void OctreeQuantiser::buildPalette() {
  if (paletteValid) return;
  addDeferredSums();
  if (!paletteCache) {
    paletteCache.reset(new (std::nothrow) Pixel[static_cast<std::size_t>(maxColours)]);
    if (!paletteCache) return;
  }
  int colours = 0;
  if (root->childState == 0) {
    // Nothing was added: one opaque black entry.
    root->paletteIndex = 0;
    paletteCache[0] = 0xFF000000u;
    colours = 1;
  } else {
    assignPaletteIndices(root, colours);
  }
  for (int i = colours; i < maxColours; ++i) paletteCache[i] = 0;
  paletteValid = true;
}

int OctreeQuantiser::getPalette(Pixel* out) {
  buildPalette();
  if (paletteCache) {
    for (int i = 0; i < maxColours; ++i) out[i] = paletteCache[i];
  }
  return leafCount;
}

int OctreeQuantiser::paletteIndexOf(Pixel colour) {
  buildPalette();
  const OctreeNode* node = root;
  for (int depth = 1; depth <= Depth && node->childState != 0; ++depth) {
    const OctreeNode* child = node->children[childIndex(colour, depth)];
    if (child == nullptr) break;
    node = child;
  }
  return node->paletteIndex;
}

// The colours at depth whose top depth bits of each channel are red, green
// and blue form a block of side 2^(Depth - depth) in the table.
void OctreeQuantiser::fillBlock(std::uint8_t* table, int depth, int red, int green, int blue, int index) {
  const int side = 1 << (Depth - depth);
  for (int r = red * side; r < (red + 1) * side; ++r) {
    for (int g = green * side; g < (green + 1) * side; ++g) {
      std::memset(table + (r * 32 + g) * 32 + blue * side, index, static_cast<std::size_t>(side));
    }
  }
}

void OctreeQuantiser::fillIndicesBelow(std::uint8_t* table, const OctreeNode* node, int depth, int red, int green,
                                       int blue) {
  if (node->childState == 0 || depth == Depth) {
    fillBlock(table, depth, red, green, blue, node->paletteIndex);
    return;
  }
  for (int i = 0; i < 8; ++i) {
    const int childRed = red * 2 + (i >> 2), childGreen = green * 2 + (i >> 1 & 1), childBlue = blue * 2 + (i & 1);
    if (node->children[i] != nullptr) {
      fillIndicesBelow(table, node->children[i], depth + 1, childRed, childGreen, childBlue);
    } else {
      fillBlock(table, depth + 1, childRed, childGreen, childBlue, node->paletteIndex);
    }
  }
}

void OctreeQuantiser::fillIndexTable(std::uint8_t* table) {
  buildPalette();
  fillIndicesBelow(table, root, 0, 0, 0, 0);
}

}  // namespace vistrel
