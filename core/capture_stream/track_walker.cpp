// The track walk as a small state machine: a tile's data is skipped in bulk,
// each run byte is checked against the frames left, and the tile's place is
// followed by column and row rather than divided out for every tile.
#include "capture_stream/track_walker.h"

namespace vistrel {

TrackWalker::TrackWalker(const TileGrid& grid, int frameCount, std::int64_t dataBytes, std::uint32_t* trackStarts)
    : grid(grid), frameCount(frameCount), dataBytes(dataBytes), trackStarts(trackStarts), tileCount(grid.tileCount()) {
  startTile();
}

bool TrackWalker::fail(const std::string& why) {
  if (fault.empty()) fault = why;
  return false;
}

void TrackWalker::startTile() {
  if (tile >= tileCount) return;
  tileBytes = TileRect::at(grid, column, row).bytes();
  if (trackStarts != nullptr) trackStarts[tile] = static_cast<std::uint32_t>(position);
  dataLeft = tileBytes;
  covered = 1;
}

bool TrackWalker::consume(const unsigned char* bytes, std::size_t count) {
  if (!fault.empty()) return false;
  while (count > 0) {
    if (tile >= tileCount) {
      return fail(std::to_string(dataBytes - position) + " bytes follow the last tile track");
    }
    if (dataLeft > 0) {
      const std::size_t taken =
          static_cast<std::uint64_t>(dataLeft) < count ? static_cast<std::size_t>(dataLeft) : count;
      bytes += taken;
      count -= taken;
      position += static_cast<std::int64_t>(taken);
      dataLeft -= static_cast<std::int64_t>(taken);
    } else {
      const int run = *bytes++;
      --count;
      ++position;
      if (run > frameCount - covered) {
        return fail("tile " + std::to_string(tile) + " repeats for " + std::to_string(run) +
                    " frames past the end of the group");
      }
      covered += run;
      if (covered < frameCount) {
        dataLeft = tileBytes;
        ++covered;
      }
    }
    if (dataLeft == 0 && covered >= frameCount) {
      ++tile;
      if (++column == grid.columns) {
        column = 0;
        ++row;
      }
      startTile();
    }
  }
  return true;
}

bool TrackWalker::finish() {
  if (!fault.empty()) return false;
  if (tile < tileCount) {
    return fail("the track of tile " + std::to_string(tile) + " runs past the end of the group data");
  }
  if (position != dataBytes) return fail(std::to_string(dataBytes - position) + " bytes follow the last tile track");
  return true;
}

}  // namespace vistrel
