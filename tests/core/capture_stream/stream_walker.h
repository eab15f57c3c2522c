// An independent reading of capture stream bytes for tests: every group is
// inflated with zlib directly and its tile tracks are walked with the
// format's rules, written here once more without the project's reader, so
// that writer and reader cannot share a mistake.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::testing {

// One step of a tile's track. A data token keeps run at 0, so isRun is what tells it from a run of
// length 0.
struct TrackToken {
  bool isRun = false;
  int run = 0;  // for a run byte
  bool operator==(const TrackToken& other) const { return isRun == other.isRun && run == other.run; }
};

inline TrackToken dataToken() { return TrackToken{false, 0}; }
inline TrackToken runToken(int run) { return TrackToken{true, run}; }

// The first nine fields stand in the order of the nine header words; the delays and the compressed
// payload follow them in the file, while tracks and frames are worked out from the payload.
struct WalkedGroup {
  std::uint32_t magic = 0;
  std::uint32_t pixelBits = 0;
  int width = 0;
  int height = 0;
  int tileWidth = 0;
  int tileHeight = 0;
  int frameCount = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::vector<std::int32_t> delays;
  std::vector<unsigned char> payload;
  // Each track starts with a data token, and runs and data alternate after it. A tile that changes
  // in the last frame ends its track with data, with no closing run.
  std::vector<std::vector<TrackToken>> tracks;     // per tile
  std::vector<std::vector<std::uint16_t>> frames;  // width * height each
};

// On an error, groups still holds those walked completely before it; the group that failed is not
// added.
struct Walk {
  std::vector<WalkedGroup> groups;
  std::string error;  // empty when every byte was walked
};

// Needs four readable bytes from at. The top byte is widened to unsigned first, since a byte of
// 0x80 or more shifted by 24 would reach the sign bit of an int.
inline std::uint32_t littleWord(const std::vector<unsigned char>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The 64 spare bytes let a payload that inflates to more than expected show as a longer result,
// where an exact buffer would hide the excess.
inline std::vector<unsigned char> inflateAll(const std::vector<unsigned char>& payload, std::size_t expected,
                                             int* result) {
  std::vector<unsigned char> out(expected + 64);
  z_stream stream{};
  inflateInit2(&stream, 15);
  stream.next_in = const_cast<unsigned char*>(payload.data());
  stream.avail_in = static_cast<uInt>(payload.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  *result = inflate(&stream, Z_SYNC_FLUSH);
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return out;
}

inline Walk walkStream(const std::vector<unsigned char>& file) {
  Walk walk;
  std::size_t at = 0;
  while (at < file.size()) {
    WalkedGroup group;
    if (file.size() - at < 36) return walk.error = "short header", walk;
    group.magic = littleWord(file, at);
    group.pixelBits = littleWord(file, at + 4);
    group.width = static_cast<int>(littleWord(file, at + 8));
    group.height = static_cast<int>(littleWord(file, at + 12));
    group.tileWidth = static_cast<int>(littleWord(file, at + 16));
    group.tileHeight = static_cast<int>(littleWord(file, at + 20));
    group.frameCount = static_cast<int>(littleWord(file, at + 24));
    group.compressedSize = littleWord(file, at + 28);
    group.uncompressedSize = littleWord(file, at + 32);
    at += 36;
    // A file cut short inside a group (a full disk) ends the walk there.
    if (group.frameCount < 0 || (file.size() - at) / 4 < static_cast<std::size_t>(group.frameCount))
      return walk.error = "short delays", walk;
    for (int f = 0; f < group.frameCount; ++f, at += 4) group.delays.push_back(static_cast<int>(littleWord(file, at)));
    if (file.size() - at < group.compressedSize) return walk.error = "short payload", walk;
    group.payload.assign(file.begin() + static_cast<long>(at),
                         file.begin() + static_cast<long>(at + group.compressedSize));
    at += group.compressedSize;
    int result = 0;
    const std::vector<unsigned char> data = inflateAll(group.payload, group.uncompressedSize, &result);
    // Z_OK also means that the deflate stream has not ended: a payload with a final block gives
    // Z_STREAM_END and is refused here.
    if (result != Z_OK || data.size() != group.uncompressedSize) return walk.error = "inflate", walk;

    // Rounded up, so a cut tile counts: 300 pixels in tiles of 128 give 427 / 128 = 3 columns, the
    // last 44 wide. A width of 0 still counts one column, whose tiles have tracks but no pixels.
    const int columns = std::max(1, (group.width + group.tileWidth - 1) / group.tileWidth);
    const int rows = (group.height + group.tileHeight - 1) / group.tileHeight;
    group.frames.assign(group.frameCount, std::vector<std::uint16_t>(group.width * group.height));
    // Runs on across tiles: the payload holds one tile's whole track, through all frames, before
    // the next tile's.
    std::size_t position = 0;
    for (int tile = 0; tile < columns * rows; ++tile) {
      const int x = group.tileWidth * (tile % columns);
      const int y = group.tileHeight * (tile / columns);
      const int w = std::min(group.tileWidth, group.width - x);
      const int h = std::min(group.tileHeight, group.height - y);
      std::vector<TrackToken> track;
      const auto readTile = [&](int f) {
        for (int row = 0; row < h; ++row) {
          for (int column = 0; column < w; ++column, position += 2) {
            group.frames[f][(y + row) * group.width + x + column] = data.at(position) | (data.at(position + 1) << 8);
          }
        }
        track.push_back(dataToken());
      };
      readTile(0);
      int f = 1;
      while (f < group.frameCount) {
        // The number of frames that repeat the tile unchanged, 0 when the next frame changes it.
        // In a group of 5 frames, a tile that changes only in frame 3 reads as data, run 2, data,
        // run 1.
        const int k = data.at(position++);
        track.push_back(runToken(k));
        // Ascending order matters, as each copy takes its pixels from the frame just filled before
        // it.
        for (int copy = f; copy < f + k; ++copy) {
          for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
              const int index = (y + row) * group.width + x + column;
              group.frames.at(copy)[index] = group.frames[copy - 1][index];
            }
          }
        }
        f += k;
        if (f < group.frameCount) readTile(f++);
      }
      group.tracks.push_back(track);
    }
    if (position != data.size()) return walk.error = "bytes after the last track", walk;
    walk.groups.push_back(std::move(group));
  }
  return walk;
}

}  // namespace vistrel::testing
