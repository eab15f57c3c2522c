// GifOutput: the pending frame between the capture loop and the GIF writer.
// previous always holds the picture as a viewer will see it once the
// pending frame has played, so comparing a new frame with it finds exactly
// what the next GIF frame has to change.
#include "gif/gif_output.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "raster/blit.h"
#include "raster/sub_bitmap.h"

namespace vistrel {
GifOutput::GifOutput(std::unique_ptr<GifAnimWriter> openWriter, int repeat)
    : writer(std::move(openWriter)), repeatCount(repeat) {}

GifOutput::~GifOutput() {
  if (writer) close();
}

void GifOutput::flushPending() {
  if (writer && previous && !isEmptyRect(pending)) {
    // The part of the pending rectangle that lies on the picture, written
    // where it lies.
    const int left = std::max(pending.left, 0);
    const int top = std::max(pending.top, 0);
    const long long right =
        std::min<long long>(static_cast<long long>(pending.left) + pending.width, previous->getWidth());
    const long long bottom =
        std::min<long long>(static_cast<long long>(pending.top) + pending.height, previous->getHeight());
    if (right > left && bottom > top) {
      const SubBitmap frame(previous.get(), left, top, static_cast<int>(right - left), static_cast<int>(bottom - top));
      shownMs += std::max(pendingDelayMs, 0);
      // The delay that brings the file's time to the time shown, rounded
      // to the nearest hundredth: what one delay rounds away or adds (the
      // playable minimum) the next one gives back.
      long long owed = (shownMs + 5) / 10 - writtenHundredths;
      // A repeat changes nothing on screen: one owed too little time to be
      // played as it is gives that time to the next frame instead (or, at
      // the end, leaves the file as near its time as a delay could).
      if (pendingRepeats && owed < MinPlayedGifDelayHundredths) owed = 0;
      // Longer than one delay can hold: the same pixel again, as often as
      // needed, keeps the picture on show for the rest.
      const SubBitmap pixel(previous.get(), left, top, 1, 1);
      // A change is written even when nothing is owed (it gets the least
      // playable delay); a repeat only for the time it is owed.
      const PixelBitmap* piece = &frame;
      while (owed > 0 || (piece == &frame && !pendingRepeats)) {
        const long long hundredths = std::clamp<long long>(owed, MinPlayedGifDelayHundredths, MaxGifDelayHundredths);
        writeGifFrame(writer.get(), *piece, left, top, static_cast<int>(hundredths * 10), repeatCount);
        writtenHundredths += hundredths;
        owed -= hundredths;
        piece = &pixel;
      }
    }
  }
  pendingDelayMs = 0;
  pending.width = 0;
  pending.height = 0;
  pendingRepeats = false;
}

void GifOutput::pendRepeat(const DiffRect& pixel) {
  flushPending();
  pending = pixel;
  pendingRepeats = true;
}

void GifOutput::setPending(const PixelBitmap& frame, const DiffRect& rect) {
  flushPending();
  pending = rect;
  pendingDelayMs = 0;
  if (!previous) previous = std::make_unique<MemoryBitmap>(frame.getWidth(), frame.getHeight(), 4);
  blit(previous.get(), &frame, rect.left, rect.top, rect.left, rect.top, rect.width, rect.height, 1.0f, Copy);
}

bool GifOutput::close() {
  flushPending();
  const bool complete = endGifAnim(std::move(writer));
  previous.reset();
  return complete;
}

std::unique_ptr<GifOutput> openGifOutput(const char* utf8Path, int width, int height, int transparency, int repeatCount,
                                         std::string* openFailure) {
  std::unique_ptr<GifAnimWriter> writer = beginGifAnim(utf8Path, width, height, transparency, openFailure);
  if (!writer) return nullptr;
  return std::make_unique<GifOutput>(std::move(writer), repeatCount);
}

bool detectChange(const GifOutput& output, const PixelBitmap& frame, DiffRect& diff) {
  diff = DiffRect{0, 0, frame.getWidth(), frame.getHeight()};
  if (!output.previous) return true;
  return compareBitmaps(output.previous.get(), &frame, output.compareMask, &diff) != 0;
}

void lengthenPending(GifOutput& output, int elapsedMs) {
  const long long sum = static_cast<long long>(output.pendingDelayMs) + elapsedMs;
  output.pendingDelayMs = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void GifOutput::writeLongPending(int elapsedMs) {
  // Nearer to MaxHeldGifMs now than a frame later: a timer that fires a
  // millisecond early does not hold the picture twice as long.
  const long long twice = 2LL * pendingDelayMs + std::max(elapsedMs, 0);
  if (isEmptyRect(pending) || twice <= 2LL * MaxHeldGifMs || !previous) return;
  const DiffRect pixel{std::clamp(pending.left, 0, previous->getWidth() - 1),
                       std::clamp(pending.top, 0, previous->getHeight() - 1), 1, 1};
  pendRepeat(pixel);
}

bool startGifStep(GifOutput& output, const PixelBitmap& frame, int elapsedMs, DiffRect& diff) {
  lengthenPending(output, elapsedMs);
  if (!detectChange(output, frame, diff)) {
    output.writeLongPending(elapsedMs);
    return false;
  }
  output.flushPending();
  return true;
}

void finishGifStep(GifOutput& output, const PixelBitmap& frame, const DiffRect& diff) {
  if (!isEmptyRect(diff)) output.setPending(frame, diff);
}

void addGifFrame(GifOutput& output, const PixelBitmap& frame, int elapsedMs) {
  DiffRect diff;
  if (startGifStep(output, frame, elapsedMs, diff)) finishGifStep(output, frame, diff);
}

}  // namespace vistrel
