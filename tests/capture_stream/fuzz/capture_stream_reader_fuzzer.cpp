// Feeds arbitrary bytes to the capture stream reader as a whole file and
// reads every group and frame it accepts. Any crash, over-read or unbounded
// allocation is a fault; every reason to stop must come with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/capture_stream/fuzz/read_everything.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vistrel::testing::readEverything(data, size);
  return 0;
}
