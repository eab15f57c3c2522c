// The changed-rectangle scheme in front of the GIF writer: each frame is
// compared with the picture as last written, and only the rectangle that
// changed is held back as the pending frame until the next change shows how
// long it stayed on screen.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/gif_anim_writer.h"
#include "raster/compare.h"
#include "raster/memory_bitmap.h"
#include "raster/pixel_bitmap.h"

namespace vistrel {

// Browsers and ffmpeg play a delay below two hundredths as ten, so none is
// written shorter.
constexpr int MinPlayedGifDelayHundredths = 2;

// The longest a still picture stays pending before it is written: a file
// cut short by the end of the process then shows all but about this much of
// the recording.
constexpr int MaxHeldGifMs = 1000;

// One open GIF output. Closing writes the pending frame and completes the
// file; destroying an output that was not closed closes it.
struct GifOutput {
  GifOutput(std::unique_ptr<GifAnimWriter> openWriter, int repeat);
  ~GifOutput();
  GifOutput(const GifOutput&) = delete;
  GifOutput& operator=(const GifOutput&) = delete;

  // Writes the part of the pending rectangle that lies on previous, if
  // there is one, with the pendingDelayMs it was on show (as the account
  // below has it); then nothing is pending and the delay is 0.
  void flushPending();
  // flushPending, then makes rect of frame the pending frame: it is copied
  // into previous (created at frame's size on first use) with a delay of 0.
  void setPending(const PixelBitmap& frame, const DiffRect& rect);
  // A pending frame on show for about MaxHeldGifMs (nearer to it than it
  // would be after another elapsedMs) is written now, with the time so far;
  // one pixel of it, unchanged, stays pending for the rest.
  void writeLongPending(int elapsedMs);
  // flushPending, then pixel (one pixel of previous) stays pending as a
  // repeat of what is on show: it carries the time from now on, and is
  // written only when that time comes to a delay a player keeps, so a file
  // that ends soon after adds nothing to its length.
  void pendRepeat(const DiffRect& pixel);
  // flushPending and completes the file. Answers false when anything the
  // writer did failed (or there is no writer); later calls answer false.
  bool close();
  // True once a write to the open file has failed; the file will be
  // incomplete.
  bool writeFailed() const { return writer && gifWriteFailed(*writer); }
  // The file's bytes so far; the pending frame is not among them yet.
  std::uint64_t bytesWritten() const { return writer ? gifBytesWritten(*writer) : 0; }

  // The picture a viewer shows once the pending frame has played.
  std::unique_ptr<MemoryBitmap> previous;
  std::unique_ptr<GifAnimWriter> writer;
  DiffRect pending = {0, 0, 0, 0};
  // The pending rectangle repeats what previous already shows there.
  bool pendingRepeats = false;
  // How long the pending frame has been on show so far.
  int pendingDelayMs = 0;
  // The account of the file's time: the milliseconds the frames written so
  // far were on show, and the hundredths their delays add up to. Each delay
  // brings the hundredths to the time shown, rounded to the nearest
  // hundredth, but is at least MinPlayedGifDelayHundredths; so what
  // rounding drops or the minimum adds is given back by the frames after
  // it, and a recording of any length plays in its recorded time to within
  // half a hundredth (a last change shorter than the minimum adds what it
  // lacks; a last repeat owed less than the minimum is not written). A
  // frame on show longer than MaxGifDelayHundredths is followed by
  // one-pixel frames that repeat what it shows.
  long long shownMs = 0;
  long long writtenHundredths = 0;
  int repeatCount = 0;
  std::uint32_t compareMask = GifChangeMask;
};

// Opens the GIF file (see beginGifAnim) and its output; null when the file
// cannot be opened, with the reason in *openFailure when that is given.
std::unique_ptr<GifOutput> openGifOutput(const char* utf8Path, int width, int height, int transparency, int repeatCount,
                                         std::string* openFailure = nullptr);

// Whether frame differs from previous under compareMask; diff receives the
// bounding box of the change, or the whole frame when there is nothing to
// compare with yet (which counts as changed).
bool detectChange(const GifOutput& output, const PixelBitmap& frame, DiffRect& diff);

// Adds elapsedMs to the pending frame's delay, saturating instead of
// wrapping (the writer caps delays far below the limit anyway).
void lengthenPending(GifOutput& output, int elapsedMs);

// The first half of a frame's step: the time since the last frame is added
// to the pending frame's delay and frame is compared. When it changed, the
// pending frame is written with the time it was on show and the answer is
// true with diff holding the change (when it did not, a pending frame on
// show for a second is written, see writeLongPending); the caller may widen diff (and draw
// into frame there) before handing it to finishGifStep.
bool startGifStep(GifOutput& output, const PixelBitmap& frame, int elapsedMs, DiffRect& diff);

// The second half: a non-empty diff of frame becomes the pending frame.
void finishGifStep(GifOutput& output, const PixelBitmap& frame, const DiffRect& diff);

// Both halves, for frames that need nothing drawn in between: an unchanged
// frame only lengthens the pending frame's delay.
void addGifFrame(GifOutput& output, const PixelBitmap& frame, int elapsedMs);

}  // namespace vistrel
