// Feeds arbitrary bytes to the capture stream reader as a whole file and
// reads every group and frame it accepts, then checks the same bytes group by
// group without frames, as --info does. Any crash, over-read or unbounded
// allocation is a fault; every reason to stop must come with a message, and
// both ways of reading must agree on where the stream stops being whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/core/capture_stream/fuzz/read_everything.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel;
  const testing::ReadSummary framesRead = testing::readEverything(data, size, testing::framesRead());
  const testing::ReadSummary groupsChecked = testing::readEverything(data, size, testing::groupsChecked());
  // Checking without frames is spared only the bitmap limit and the memory
  // for frames; short of those it must find exactly the same stop.
  if (groupsChecked.groups < framesRead.groups) std::abort();
  if (framesRead.stop != ReadStop::TooLarge && framesRead.stop != ReadStop::OutOfMemory &&
      (groupsChecked.groups != framesRead.groups || groupsChecked.stop != framesRead.stop)) {
    std::abort();
  }
  return 0;
}
