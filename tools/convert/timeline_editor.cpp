// TimelineEditor: three stages, each fed by the one before as frames are
// decided. Times are whole milliseconds throughout; the speed stage keeps
// the remainder of each division, in thousandths of a millisecond, for the
// next frame.
#include "tools/convert/timeline_editor.h"

namespace vistrel::convert {

TimelineEditor::TimelineEditor(const EditOptions& editOptions) : options(editOptions) {
  lastKeptMs = options.hasFrom ? options.fromMs : 0;
  if (options.maxFpsThousandths > 0) {
    rateMs = (1000000LL + options.maxFpsThousandths - 1) / options.maxFpsThousandths;
  }
}

void TimelineEditor::add(long long input, long long elapsedMs, std::vector<EditedFrame>& out) {
  if (cutDone) return;
  inputMs += elapsedMs;
  if (haveBeyond) {
    // The frame held at --to was not the last: the recording goes on past
    // the cut, so the last frame kept ends there.
    if (lastKept < 0) {
      refusal =
          "nothing is on show between --from and --to: the first frame appears at " + secondsText(inputMs - elapsedMs);
    } else {
      speedUp({lastKept, options.toMs - lastKeptMs}, out);
    }
    cutDone = true;
    return;
  }
  // Zero-time frames at --from itself are passed over for the one that is
  // really on show there.
  if (options.hasFrom && options.fromMs > 0 && inputMs <= options.fromMs) {
    haveOnShow = true;
    onShow = input;
    return;
  }
  if (!started && haveOnShow) {
    speedUp({onShow, 0}, out);
    started = true;
    lastKept = onShow;
  }
  if (options.hasTo && inputMs >= options.toMs) {
    haveBeyond = true;
    beyond = input;
    return;
  }
  speedUp({input, inputMs - lastKeptMs}, out);
  started = true;
  lastKept = input;
  lastKeptMs = inputMs;
}

void TimelineEditor::finish(long long lastFrameMs, bool damaged, std::vector<EditedFrame>& out) {
  long long tail = lastFrameMs;
  // Where the timeline ends: the last frame stays its own time after it
  // appears.
  const long long endMs = inputMs + lastFrameMs;
  if (cutDone) {
    tail = 0;
  } else if (haveBeyond) {
    if (inputMs == options.toMs && lastFrameMs == 0) {
      // The last frame appears exactly at --to, the end of the recording:
      // nothing is cut.
      speedUp({beyond, inputMs - lastKeptMs}, out);
    } else if (lastKept < 0) {
      refusal = "nothing is on show between --from and --to: the first frame appears at " + secondsText(inputMs);
    } else {
      speedUp({lastKept, options.toMs - lastKeptMs}, out);
    }
    tail = 0;
    cutDone = true;
  } else if (!started && haveOnShow) {
    // Every frame appeared by --from: the last one is on show there until
    // the end.
    if (options.fromMs >= endMs || (options.hasTo && options.toMs > endMs)) {
      if (!damaged) refusal = outsideMessage(endMs);
      tail = 0;
    } else {
      speedUp({onShow, 0}, out);
      started = true;
      lastKept = onShow;
      tail = (options.hasTo ? options.toMs : endMs) - options.fromMs;
    }
  } else if (started && options.hasTo && options.toMs > inputMs) {
    if (options.toMs > endMs) {
      if (!damaged) refusal = outsideMessage(endMs);
    } else {
      // The cut falls within the last frame's own time.
      tail = options.toMs - inputMs;
    }
  }
  tail = scaled(tail);
  if (haveWaiting) {
    // The last frame keeps its own time, so that the output's frames add up
    // to the recording's time.
    emit(waiting.input, waitingMs - shownMs, out);
    haveWaiting = false;
  }
  tailMs = tail;
}

std::string TimelineEditor::outsideMessage(long long endMs) const {
  if (options.hasFrom && options.fromMs >= endMs) {
    return "--from " + secondsText(options.fromMs) + " is not before the end of the recording, at " +
           secondsText(endMs);
  }
  return "--to " + secondsText(options.toMs) + " lies past the end of the recording, at " + secondsText(endMs);
}

long long TimelineEditor::scaled(long long ms) {
  if (options.speedThousandths == 1000) return ms;
  const long long total = ms * 1000 + speedCarry;
  speedCarry = total % options.speedThousandths;
  return total / options.speedThousandths;
}

void TimelineEditor::speedUp(const EditedFrame& frame, std::vector<EditedFrame>& out) {
  limitRate({frame.input, scaled(frame.elapsedMs)}, out);
}

// Each output frame waits for the later of two moments: 1/N s after the
// frame shown before it, and the first change after that frame. It then shows
// what is on show in the input at that moment, which is known once a frame
// after that moment arrives; frames passed over give their time to the one
// before them.
void TimelineEditor::limitRate(const EditedFrame& frame, std::vector<EditedFrame>& out) {
  atMs += frame.elapsedMs;
  if (rateMs == 0) {
    emit(frame.input, frame.elapsedMs, out);
    return;
  }
  if (haveWaiting) {
    const long long due = haveShown && shownMs + rateMs > firstWaitingMs ? shownMs + rateMs : firstWaitingMs;
    if (atMs > due) {
      emit(waiting.input, due - shownMs, out);
      shownMs = due;
      haveShown = true;
      firstWaitingMs = atMs;
    }
  } else {
    firstWaitingMs = atMs;
  }
  haveWaiting = true;
  waiting = frame;
  waitingMs = atMs;
}

void TimelineEditor::emit(long long input, long long elapsedMs, std::vector<EditedFrame>& out) {
  out.push_back({input, elapsedMs});
  outputMs += elapsedMs;
  ++outputFrames;
}

}  // namespace vistrel::convert
