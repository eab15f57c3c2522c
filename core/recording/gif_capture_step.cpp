// The GIF half of a capture tick. startGifStep and finishGifStep do the
// pending-frame bookkeeping; between them this file decides whether the new
// seconds of the elapsed-time box ride along with the change.
#include "recording/gif_capture_step.h"

#include "overlay/elapsed_time.h"

namespace vistrel {

void addCapturedGifFrame(GifOutput& output, PixelBitmap& frame, int elapsedMs, bool showTime, int seconds,
                         int& shownSeconds) {
  const int width = frame.getWidth();
  const int height = frame.getHeight();
  // The committed time stays on the frame until new seconds are committed,
  // so that the box alone never counts as a change.
  DiffRect oldBox{0, 0, 0, 0};
  if (showTime && shownSeconds >= 0) drawElapsedTime(&frame, shownSeconds, &oldBox, width, height);
  // What committing new seconds changes: the new box and what the old one
  // covered.
  DiffRect box{0, 0, 0, 0};
  if (showTime && seconds != shownSeconds) {
    DiffRect newBox;
    drawElapsedTime(nullptr, seconds, &newBox, width, height);
    box = uniteRects(newBox, oldBox);
  }

  DiffRect diff;
  if (startGifStep(output, frame, elapsedMs, diff)) {
    // The box sits in the bottom-right corner: a change reaching its left
    // and top edges costs little more with the box included.
    if (showTime && seconds != shownSeconds && diff.left + diff.width >= box.left &&
        diff.top + diff.height >= box.top) {
      diff = uniteRects(diff, box);
      drawElapsedTime(&frame, seconds, nullptr, width, height);
      shownSeconds = seconds;
    }
    finishGifStep(output, frame, diff);
  }

  if (showTime && seconds != shownSeconds) {
    // A change set pending just now goes out at once with the shortest
    // delay players keep, and the box follows as a frame of its own. The
    // output's account takes that delay from the box's frame, so the box
    // shows two hundredths late and the file's time stays the recorded
    // time.
    output.flushPending();
    drawElapsedTime(&frame, seconds, nullptr, width, height);
    shownSeconds = seconds;
    if (!isEmptyRect(box)) output.setPending(frame, box);
  }
}

bool gifOutputLacksMemory(const GifOutput& output) { return output.previous && output.previous->getBits() == nullptr; }

}  // namespace vistrel
