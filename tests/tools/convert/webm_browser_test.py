#!/usr/bin/env python3
"""vistrel-convert's WebM and GIF output played in headless Chromium, driven
through its DevTools protocol on a pipe, the page served from a loopback
HTTP server: every frame of screen-like timelines (a clock, typing,
scrolling, a drag) presented within 50 ms of its time and `ended` at the
file's duration, read back by requestVideoFrameCallback and the pixels of a
marker in each frame; the GIF's frames and their durations through
WebCodecs' ImageDecoder against the delays the file stores.

  webm_browser_test.py SCRATCH_DIR CONVERTER_COMMAND...

Skipped (exit 0 with a note) when no chromium is on PATH or in
VISTREL_CHROMIUM."""

import functools
import http.server
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webm_output_test as shared  # noqa: E402
from webm_output_test import gif_delays, run_converter, stored, write_stream  # noqa: E402

WIDTH, HEIGHT = 128, 64
CELL = 16
CELLS = WIDTH // CELL  # marker bits: the frame's number, one cell each
TOLERANCE_MS = 50
BROWSER = None


def marked_frame(number):
    """A frame whose top row of cells spells number in white (1) and black
    (0) on text-like content that changes with it."""
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if y < CELL:
                bit = (number >> (x // CELL)) & 1
                pixels.append(stored(255, 255, 255) if bit else stored(0, 0, 0))
                continue
            cell = (x * 7 + (y // 2) * 5 + number * 3) % 13
            if y % 9 in (0, 8) or cell > 4:
                pixels.append(stored(250, 250, 245))
            else:
                pixels.append(stored(20, 120, 30) if cell < 4 else stored(140, 140, 150))
    return pixels


def scene(gaps, still_ms):
    """Delays of a timeline whose frames change after each gap, ending with
    the last one on show for still_ms (the recorder's closing repeat)."""
    return [0] + list(gaps) + [still_ms]


SCENES = {
    # One change a second, as a clock.
    "clock": scene([1000] * 6, 1000),
    # Keystrokes at uneven times with pauses.
    "typing": scene([120, 90, 210, 60, 400, 130, 80, 700, 150, 95, 300, 110], 1500),
    # Every tick of a 30 fps capture.
    "scrolling": scene([33, 34, 33] * 25, 500),
    # Reading: a long still between keystrokes, whose repeats slow down.
    "pause": scene([150, 12000, 200], 600),
    # A pointer drag with jittered ticks, then a still screen.
    "drag": scene([20, 40, 23, 51, 27, 33, 45, 21, 28, 60] * 5, 2500),
}


class Chromium:
    """A headless Chromium driven through --remote-debugging-pipe: requests
    and answers are JSON ended by a NUL byte on its descriptors 3 and 4."""

    def __init__(self, url):
        self.profile = tempfile.mkdtemp(prefix="vistrel-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile,
                 "--remote-debugging-pipe", "--autoplay-policy=no-user-gesture-required"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")

        # Chromium's ends of the pipes become its descriptors 3 and 4 (with
        # every other descriptor left open: subprocess would close 3 and 4).
        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen([BROWSER] + flags + [url], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=descriptors, close_fds=False)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def close(self):
        self.process.kill()
        self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def send(self, method, timeout=120, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session is not None and not method.startswith("Target."):
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" not in self.buffer:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                    raise TimeoutError(method)
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise EOFError("chromium closed its pipe")
                self.buffer += chunk
            text, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(text)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer["result"]

    def attach(self, url):
        """Attaches to the page and waits until it has loaded url."""
        deadline = time.monotonic() + 120
        while self.session is None:
            pages = [t for t in self.send("Target.getTargets")["targetInfos"] if t["type"] == "page"]
            if pages:
                self.session = self.send("Target.attachToTarget", targetId=pages[0]["targetId"],
                                         flatten=True)["sessionId"]
            elif time.monotonic() > deadline:
                raise TimeoutError("no page")
        while True:
            try:
                state = self.evaluate("location.href + ' ' + document.readyState")
            except RuntimeError:
                state = ""
            if state == url + " complete":
                return
            if time.monotonic() > deadline:
                raise TimeoutError("page state: " + state)
            select.select([], [], [], 0.05)

    def evaluate(self, expression, timeout=120):
        result = self.send("Runtime.evaluate", timeout=timeout, expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")


# Plays a video to its end, recording each presented frame: its media time,
# when it was shown, and the number its marker spells.
PLAY = """(async (name) => {
  const video = document.createElement('video');
  video.muted = true;
  video.preload = 'auto';
  video.src = name;
  document.body.appendChild(video);
  await new Promise((done, failed) => {
    video.oncanplaythrough = done;
    video.onerror = () => failed(new Error('video: ' + (video.error && video.error.message)));
  });
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  const frames = [];
  const marker = () => {
    context.drawImage(video, 0, 0);
    let number = 0;
    for (let i = 0; i < %d; ++i) {
      if (context.getImageData(i * %d + %d, %d, 1, 1).data[1] > 128) number |= 1 << i;
    }
    return number;
  };
  // The picture on show before playing starts.
  const first = marker();
  const onFrame = (now, meta) => {
    frames.push({shown: meta.expectedDisplayTime, media: meta.mediaTime * 1000, marker: marker()});
    video.requestVideoFrameCallback(onFrame);
  };
  video.requestVideoFrameCallback(onFrame);
  const ended = new Promise(done => { video.onended = () => done(performance.now()); });
  await video.play();
  const endedAt = await ended;
  const quality = video.getVideoPlaybackQuality();
  return {first, frames, endedAt, dropped: quality.droppedVideoFrames, total: quality.totalVideoFrames, duration: video.duration * 1000, currentTime: video.currentTime * 1000};
})(%%s)""" % (CELLS, CELL, CELL // 2, CELL // 2)

# Every frame of a GIF and its duration in microseconds, by ImageDecoder.
DECODE_GIF = """(async (name) => {
  const response = await fetch(name);
  const decoder = new ImageDecoder({data: response.body, type: 'image/gif'});
  await decoder.tracks.ready;
  await decoder.completed;
  const count = decoder.tracks.selectedTrack.frameCount;
  const durations = [];
  for (let i = 0; i < count; ++i) durations.push((await decoder.decode({frameIndex: i})).image.duration);
  return durations;
})(%s)"""


class Server:
    """A loopback HTTP server of the scratch folder, on a free port."""

    def __init__(self, folder):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
        handler.log_message = lambda *arguments: None
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class BrowserPlaybackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(shared.SCRATCH, "page.html"), "w") as page:
            page.write("<!DOCTYPE html><title>playback</title><body></body>\n")
        cls.server = Server(shared.SCRATCH)
        cls.page = cls.server.url + "page.html"
        cls.browser = Chromium(cls.page)
        cls.browser.attach(cls.page)
        cls.outputs = {}
        for name, delays in SCENES.items():
            frames = [marked_frame(n) for n in range(len(delays) - 1)]
            frames.append(frames[-1])
            source = os.path.join(shared.SCRATCH, name + ".vrl")
            write_stream(source, WIDTH, HEIGHT, frames, delays)
            for kind in (".webm", ".gif"):
                result = run_converter(source, os.path.join(shared.SCRATCH, name + kind))
                if result.returncode != 0:
                    raise RuntimeError(result.stderr.decode(errors="replace"))

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def check_playback(self, name, delays, packets):
        """Plays name once; the reason it failed, or None."""
        starts = [sum(delays[:n + 1]) for n in range(len(delays) - 1)]
        duration = sum(delays)
        played = self.browser.evaluate(PLAY % json.dumps(name + ".webm"), timeout=300)
        if played["first"] != 0:
            return "the first picture is %d" % played["first"]
        # Every packet is decoded and presented: callbacks come once a
        # display refresh, so a frame shorter than one is counted but not
        # always seen. A frame of less than two refreshes of 60 Hz (a 30 fps
        # capture's) is dropped now and then on a busy machine: one in 25 of
        # those may be.
        gaps = [b - a for a, b in zip(packets, packets[1:])]
        allowed = sum(1 for gap in gaps if gap < 35) // 25
        if played["total"] != len(packets) or played["dropped"] > allowed:
            return "%d of %d frames presented, %d dropped" % (played["total"], len(packets), played["dropped"])
        if abs(played["duration"] - duration) > 2 or abs(played["currentTime"] - duration) > 2:
            return "duration %.1f ms, ended at media time %.1f ms" % (played["duration"], played["currentTime"])
        frames = played["frames"]
        # The playback's clock: the first frame presented after it starts.
        origin = frames[0]["shown"] - frames[0]["media"]
        for frame in frames:
            time = round(frame["media"])
            if time not in packets:
                return "frame %s has a time of no packet" % frame
            # The canvas may already hold the next frame.
            later = packets[min(packets.index(time) + 1, len(packets) - 1)]
            on_show = {max(n for n, start in enumerate(starts) if start <= t) for t in (time, later)}
            if frame["marker"] not in on_show:
                return "frame %s at %d ms shows %s" % (frame, time, on_show)
            if abs(frame["shown"] - origin - time) > TOLERANCE_MS:
                return "the frame of %d ms was shown at %.1f ms" % (time, frame["shown"] - origin)
        if abs(played["endedAt"] - origin - duration) > TOLERANCE_MS:
            return "ended at %.1f ms of %d" % (played["endedAt"] - origin, duration)
        return None

    def test_every_frame_is_presented_on_time_and_the_video_ends_at_its_duration(self):
        for name, delays in SCENES.items():
            with self.subTest(scene=name):
                starts = [sum(delays[:n + 1]) for n in range(len(delays) - 1)]
                packets = [pts for pts, _ in shared.probe_packets(os.path.join(shared.SCRATCH, name + ".webm"))]
                # The file keeps every change at its time.
                self.assertLessEqual(set(starts), set(packets))
                # A fault of the file shows in every playback; a machine too
                # busy to keep up, in one now and then.
                failures = []
                for _ in range(3):
                    failures.append(self.check_playback(name, delays, packets))
                    if failures[-1] is None:
                        break
                self.assertIsNone(failures[-1], failures)

    def test_gif_frames_last_as_long_as_the_file_says(self):
        for name in SCENES:
            with self.subTest(scene=name):
                path = os.path.join(shared.SCRATCH, name + ".gif")
                durations = self.browser.evaluate(DECODE_GIF % json.dumps(name + ".gif"))
                self.assertEqual(durations, [delay * 10000 for delay in gif_delays(path)])
                # Hundredths round the times (up to 10 ms), and the GIF
                # writer adds up to 20 ms at the end, as the route test allows.
                self.assertAlmostEqual(sum(durations), sum(SCENES[name]) * 1000, delta=30000)


def main():
    global BROWSER
    BROWSER = os.environ.get("VISTREL_CHROMIUM") or shutil.which("chromium")
    if BROWSER is None:
        print("webm_browser_test: no chromium on PATH: skipped")
        sys.exit(0)
    shared.main("webm_browser_test", __doc__)


if __name__ == "__main__":
    main()
