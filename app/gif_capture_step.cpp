// The GIF half of a capture tick. startGifStep and finishGifStep do the
// pending-frame bookkeeping; between them this file decides whether the new
// seconds of the elapsed-time box ride along with the change.
#include "app/gif_capture_step.h"

#include <algorithm>

#include "overlay/elapsed_time.h"

namespace vistrel {

namespace {

bool isEmpty(const DiffRect& rect) { return rect.width <= 0 || rect.height <= 0; }

DiffRect unite(const DiffRect& a, const DiffRect& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  const int left = std::min(a.left, b.left);
  const int top = std::min(a.top, b.top);
  const int right = std::max(a.left + a.width, b.left + b.width);
  const int bottom = std::max(a.top + a.height, b.top + b.height);
  return DiffRect{left, top, right - left, bottom - top};
}

}  // namespace

void addCapturedGifFrame(GifOutput& output, PixelBitmap& frame, int elapsedMs, bool showTime, int seconds,
                         int& shownSeconds) {
  const int width = frame.getWidth();
  const int height = frame.getHeight();
  // The committed time stays on the frame until new seconds are committed,
  // so that the box alone never counts as a change.
  DiffRect oldBox{0, 0, 0, 0};
  if (showTime && shownSeconds >= 0) drawElapsedTime(&frame, shownSeconds, &oldBox, width, height);

  DiffRect diff;
  if (startGifStep(output, frame, elapsedMs, diff)) {
    if (showTime && seconds != shownSeconds) {
      DiffRect newBox;
      drawElapsedTime(nullptr, seconds, &newBox, width, height);
      const DiffRect box = unite(newBox, oldBox);
      // The box sits in the bottom-right corner: a change reaching its left
      // and top edges costs little more with the box included.
      if (diff.left + diff.width >= box.left && diff.top + diff.height >= box.top) {
        diff = unite(diff, box);
        drawElapsedTime(&frame, seconds, nullptr, width, height);
        shownSeconds = seconds;
      }
    }
    finishGifStep(output, frame, diff);
  }

  if (showTime && seconds != shownSeconds) {
    // A change set pending just now goes out with the shortest delay; the
    // box follows as a frame of its own.
    output.flushPending();
    DiffRect newBox;
    drawElapsedTime(&frame, seconds, &newBox, width, height);
    const DiffRect box = unite(newBox, oldBox);
    shownSeconds = seconds;
    if (!isEmpty(box)) output.setPending(frame, box);
  }
}

bool gifOutputLacksMemory(const GifOutput& output) { return output.previous && output.previous->getBits() == nullptr; }

}  // namespace vistrel
