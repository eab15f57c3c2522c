// ScaledFrameSource: a box filter. The input's columns and rows are shared
// out among the output's as evenly as whole pixels allow, and each output
// pixel averages its box.
#include "tools/convert/scaled_frame_source.h"

#include <algorithm>

namespace vistrel::convert {

// The output size is fixed once, in the constructor, which also lays out the column and row
// boundaries of the boxes. Each next pulls one full frame from the wrapped source into whole, adds
// up every box in sums and writes the rounded means to the caller's bitmap, which has to be of the
// scaled size. Times pass through unchanged, and so does a read that gives no frame.
int scaledLength(int length, int percent) {
  return std::max(1, static_cast<int>((static_cast<long long>(length) * percent + 50) / 100));
}

std::unique_ptr<FrameSource> ScaledFrameSource::open(std::unique_ptr<FrameSource> input, int percent,
                                                     std::string& problem) {
  if (percent >= 100) return input;
  auto source = std::make_unique<ScaledFrameSource>(std::move(input), percent);
  // The constructor cannot return a failure, so the bitmap is checked here, before any next can
  // write into it.
  if (!hasPixels(&source->whole)) {
    problem = "not enough memory for the frames";
    return nullptr;
  }
  return source;
}

// input is declared before the sizes and whole, so it is initialised first and they can ask it;
// the parameter is empty by then.
ScaledFrameSource::ScaledFrameSource(std::unique_ptr<FrameSource> source, int percent)
    : input(std::move(source)),
      outputWidth(scaledLength(input->width(), percent)),
      outputHeight(scaledLength(input->height(), percent)),
      whole(input->width(), input->height(), 4) {
  // Sharing 5 columns between 2 gives the starts 0, 2, 5: boxes of 2 and 3. Below 100 percent the
  // output is never longer than the input, so no box is empty and next never divides by zero.
  auto share = [](int from, int to, std::vector<int>& starts) {
    starts.resize(static_cast<std::size_t>(to) + 1);
    for (int i = 0; i <= to; ++i)
      starts[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<long long>(i) * from / to);
  };
  share(input->width(), outputWidth, columnStart);
  share(input->height(), outputHeight, rowStart);
  sums.resize(static_cast<std::size_t>(outputWidth) * 3);
}

FrameRead ScaledFrameSource::next(PixelBitmap& frame, long long& elapsedMs) {
  const FrameRead read = input->next(whole, elapsedMs);
  if (read != FrameRead::Frame) return read;
  for (int y = 0; y < outputHeight; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    const int top = rowStart[static_cast<std::size_t>(y)];
    const int bottom = rowStart[static_cast<std::size_t>(y) + 1];
    for (int row = top; row < bottom; ++row) {
      const Pixel* in = rowAddress(whole, row);
      for (int x = 0; x < outputWidth; ++x) {
        unsigned* sum = &sums[static_cast<std::size_t>(x) * 3];
        for (int column = columnStart[static_cast<std::size_t>(x)];
             column < columnStart[static_cast<std::size_t>(x) + 1]; ++column) {
          sum[0] += redOf(in[column]);
          sum[1] += greenOf(in[column]);
          sum[2] += blueOf(in[column]);
        }
      }
    }
    Pixel* out = rowAddress(frame, y);
    for (int x = 0; x < outputWidth; ++x) {
      const unsigned count =
          static_cast<unsigned>(bottom - top) * static_cast<unsigned>(columnStart[static_cast<std::size_t>(x) + 1] -
                                                                      columnStart[static_cast<std::size_t>(x)]);
      const unsigned* sum = &sums[static_cast<std::size_t>(x) * 3];
      // Half of count is added to round to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
      out[x] = makePixel(static_cast<int>((sum[0] + count / 2) / count), static_cast<int>((sum[1] + count / 2) / count),
                         static_cast<int>((sum[2] + count / 2) / count));
    }
  }
  return FrameRead::Frame;
}

}  // namespace vistrel::convert
