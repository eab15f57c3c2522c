// Checks the tile tracks of a group's uncompressed data against the format's
// rules, taking the data in pieces of any size as it inflates, so that a
// group can be checked without holding its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture_stream/stream_format.h"

namespace vistrel {

class TrackWalker {
 public:
  // dataBytes is the group's declared uncompressed size. With trackStarts,
  // where each tile's track begins is written to trackStarts[tile], which
  // must hold grid.tileCount() entries.
  TrackWalker(const TileGrid& grid, int frameCount, std::int64_t dataBytes, std::uint32_t* trackStarts = nullptr);

  // Takes the next count bytes of the data; false at the first fault, which
  // problem() then describes.
  bool consume(const unsigned char* bytes, std::size_t count);
  // After the last byte: false when a track is unfinished.
  bool finish();
  const std::string& problem() const { return fault; }

 private:
  bool fail(const std::string& why);
  void startTile();

  TileGrid grid;
  int frameCount;
  std::int64_t dataBytes;
  std::uint32_t* trackStarts;
  std::int64_t tileCount;
  std::int64_t tile = 0;
  int column = 0;
  int row = 0;
  std::int64_t tileBytes = 0;
  std::int64_t position = 0;  // bytes taken so far
  std::int64_t dataLeft = 0;  // of the tile data being taken
  int covered = 0;            // frames of the current tile accounted for
  std::string fault;
};

}  // namespace vistrel
