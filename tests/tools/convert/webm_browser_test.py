#!/usr/bin/env python3
"""vistrel-convert's WebM and GIF output played in headless Chromium (driven
through its DevTools protocol on a pipe) and headless Firefox (through its
Marionette server), the page served from a loopback HTTP server: every
frame of screen-like timelines (a clock, typing, scrolling, a drag)
presented within 50 ms of its time and `ended` at the file's duration, read
back by requestVideoFrameCallback and the pixels of a marker in each frame;
the GIF's frames and their durations through WebCodecs' ImageDecoder against
the delays the file stores.

  webm_browser_test.py SCRATCH_DIR CONVERTER_COMMAND...

Each browser is found on PATH (chromium, firefox-esr or firefox) or in
VISTREL_CHROMIUM and VISTREL_FIREFOX; one that is missing is skipped with a
note, and the whole test when both are."""

import functools
import http.server
import json
import os
import select
import shutil
import signal
import socket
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
# Two display refreshes of 60 Hz, and a little for a timer's jitter.
SHORTEST_SURE_MS = 35
SERVER = None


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


def end(process):
    """Kills a browser started in a process group of its own, with the
    processes it started, before its profile is removed."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


class Chromium:
    """A headless Chromium driven through --remote-debugging-pipe: requests
    and answers are JSON ended by a NUL byte on its descriptors 3 and 4."""

    commands = ("chromium",)
    variable = "VISTREL_CHROMIUM"
    path = None
    # The time the compositor shows the frame, on the page's clock.
    shown = "expectedDisplayTime"
    # The canvas draws the frame of the callback (or already the next one).
    read_when_current = False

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

        self.process = subprocess.Popen([self.path] + flags + [url], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=descriptors, close_fds=False, start_new_session=True)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        try:
            self.attach(url)
        except BaseException:
            self.close()
            raise

    def close(self):
        end(self.process)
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


class Firefox:
    """A headless Firefox on a fresh profile, driven through its Marionette
    server: a loopback TCP socket carrying JSON arrays, each preceded by its
    length in bytes and a colon ([0, id, command, parameters] one way,
    [1, id, error, result] the other)."""

    commands = ("firefox-esr", "firefox")
    variable = "VISTREL_FIREFOX"
    path = None
    # Its presentationTime is the refresh that runs the callback, and
    # expectedDisplayTime that one or the next, when the frame reaches the
    # screen: the time the checks compare.
    shown = "expectedDisplayTime"
    # A frame announced a refresh ahead comes while the element's clock is
    # still short of its time, and the canvas draws the picture on show.
    read_when_current = True

    # Muted media plays by itself; no first-run pages, updates, telemetry,
    # experiments, remote settings or prefetching; anything that still asks
    # for a host other than the loopback one meets a proxy that is not there.
    PREFS = {
        "marionette.port": 0,
        "media.autoplay.default": 0,
        "media.autoplay.blocking_policy": 0,
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.page": 0,
        "browser.startup.homepage_override.mstone": "ignore",
        "startup.homepage_welcome_url": "about:blank",
        "browser.aboutwelcome.enabled": False,
        "trailhead.firstrun.didSeeAboutWelcome": True,
        "datareporting.policy.firstRunURL": "",
        "app.update.disabledForTesting": True,
        "app.update.auto": False,
        "extensions.update.enabled": False,
        "extensions.getAddons.cache.enabled": False,
        "extensions.blocklist.enabled": False,
        "app.normandy.enabled": False,
        "messaging-system.rsexperimentloader.enabled": False,
        "nimbus.rollouts.enabled": False,
        "services.settings.server": "http://127.0.0.1:9/",
        "datareporting.healthreport.uploadEnabled": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.enabled": False,
        "toolkit.telemetry.unified": False,
        "toolkit.telemetry.server": "",
        "browser.ping-centre.telemetry": False,
        "browser.newtabpage.enabled": False,
        "browser.safebrowsing.malware.enabled": False,
        "browser.safebrowsing.phishing.enabled": False,
        "browser.safebrowsing.downloads.enabled": False,
        "browser.safebrowsing.update.enabled": False,
        "browser.search.update": False,
        "media.gmp-manager.updateEnabled": False,
        "network.captive-portal-service.enabled": False,
        "network.connectivity-service.enabled": False,
        "network.dns.disabled": True,
        "network.dns.disablePrefetch": True,
        "network.prefetch-next": False,
        "network.http.speculative-parallel-limit": 0,
        "network.proxy.type": 1,
        "network.proxy.http": "127.0.0.1",
        "network.proxy.http_port": 9,
        "network.proxy.ssl": "127.0.0.1",
        "network.proxy.ssl_port": 9,
        "network.proxy.no_proxies_on": "127.0.0.1",
        "network.proxy.failover_direct": False,
    }

    def __init__(self, url):
        self.profile = tempfile.mkdtemp(prefix="vistrel-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for key, value in self.PREFS.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
        environment = dict(os.environ, HOME=self.profile, MOZ_CRASHREPORTER_DISABLE="1")
        self.process = subprocess.Popen([self.path, "--headless", "--marionette", "--no-remote", "--profile",
                                         self.profile, "about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment,
                                        start_new_session=True)
        self.socket = None
        self.buffer = b""
        self.next_id = 0
        try:
            self.connect()
            self.send("WebDriver:NewSession", capabilities={})
            self.send("WebDriver:Navigate", url=url)
        except BaseException:
            self.close()
            raise

    def connect(self):
        """Connects once the server has written its port into the profile."""
        port_file = os.path.join(self.profile, "MarionetteActivePort")
        deadline = time.monotonic() + 120
        while True:
            try:
                with open(port_file) as text:
                    self.socket = socket.create_connection(("127.0.0.1", int(text.read())), timeout=10)
                break
            except (OSError, ValueError):
                if self.process.poll() is not None:
                    raise EOFError("firefox ended with status %d" % self.process.returncode)
                if time.monotonic() > deadline:
                    raise TimeoutError("no marionette port")
                select.select([], [], [], 0.05)
        hello = self.receive(time.monotonic() + 120)
        if hello.get("marionetteProtocol") != 3:
            raise RuntimeError("marionette says %s" % hello)

    def close(self):
        if self.socket is not None:
            self.socket.close()
        end(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)

    def receive(self, deadline):
        while True:
            head, colon, rest = self.buffer.partition(b":")
            if colon and len(rest) >= int(head):
                self.buffer = rest[int(head):]
                return json.loads(rest[:int(head)])
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.socket], [], [], left)[0]:
                raise TimeoutError("marionette")
            chunk = self.socket.recv(65536)
            if not chunk:
                raise EOFError("firefox closed its socket")
            self.buffer += chunk

    def send(self, command, timeout=120, **parameters):
        self.next_id += 1
        message = json.dumps([0, self.next_id, command, parameters]).encode()
        self.socket.sendall(b"%d:%s" % (len(message), message))
        deadline = time.monotonic() + timeout
        while True:
            answer = self.receive(deadline)
            if answer[0] == 1 and answer[1] == self.next_id:
                if answer[2] is not None:
                    raise RuntimeError("%s: %s" % (command, answer[2].get("message", answer[2])))
                return answer[3]

    def evaluate(self, expression, timeout=120):
        # A script's promise is awaited, up to the session's script timeout.
        self.send("WebDriver:SetTimeouts", script=timeout * 1000)
        return self.send("WebDriver:ExecuteScript", timeout=timeout + 10, script="return (%s);" % expression,
                         args=[])["value"]


# Plays a video to its end, recording each presented frame: its media time,
# when it was shown, and the number its marker spells.
PLAY = """(async (name, shown, readWhenCurrent) => {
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
  // A frame's marker, and the element's clock once the canvas is drawn.
  const mark = frame => {
    frame.marker = marker();
    frame.drawn = video.currentTime * 1000;
  };
  // Where readWhenCurrent says the canvas draws the picture on show until
  // the element's clock reaches the frame announced, its marker is read in
  // the first animation frame from then.
  const reads = [];
  const onFrame = (now, meta) => {
    const frame = {shown: meta[shown], media: meta.mediaTime * 1000};
    frames.push(frame);
    if (readWhenCurrent && video.currentTime < meta.mediaTime) {
      reads.push(new Promise(done => {
        const read = () => {
          if (video.currentTime < meta.mediaTime) return requestAnimationFrame(read);
          mark(frame);
          done();
        };
        requestAnimationFrame(read);
      }));
    } else {
      mark(frame);
    }
    video.requestVideoFrameCallback(onFrame);
  };
  video.requestVideoFrameCallback(onFrame);
  const ended = new Promise(done => { video.onended = () => done(performance.now()); });
  await video.play();
  const endedAt = await ended;
  await Promise.all(reads);
  const quality = video.getVideoPlaybackQuality();
  return {first, frames, endedAt, dropped: quality.droppedVideoFrames, total: quality.totalVideoFrames, duration: video.duration * 1000, currentTime: video.currentTime * 1000};
})(%%s, %%s, %%s)""" % (CELLS, CELL, CELL // 2, CELL // 2)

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


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class Server:
    """A loopback HTTP server of the scratch folder, on a free port."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def setUpModule():
    """Serves the scratch folder, with a page and every scene converted to
    WebM and GIF, to the browsers."""
    global SERVER
    with open(os.path.join(shared.SCRATCH, "page.html"), "w") as page:
        page.write("<!DOCTYPE html><title>playback</title><body></body>\n")
    for name, delays in SCENES.items():
        frames = [marked_frame(n) for n in range(len(delays) - 1)]
        frames.append(frames[-1])
        source = os.path.join(shared.SCRATCH, name + ".vrl")
        write_stream(source, WIDTH, HEIGHT, frames, delays)
        for kind in (".webm", ".gif"):
            result = run_converter(source, os.path.join(shared.SCRATCH, name + kind))
            if result.returncode != 0:
                raise RuntimeError(result.stderr.decode(errors="replace"))
    SERVER = Server(shared.SCRATCH)


def tearDownModule():
    SERVER.close()


class Playback:
    """The checks, run in the browser each test class below names."""

    Browser = None

    @classmethod
    def setUpClass(cls):
        if cls.Browser.path is None:
            raise unittest.SkipTest("no %s on PATH or in %s" % (" or ".join(cls.Browser.commands),
                                                                cls.Browser.variable))
        cls.browser = cls.Browser(SERVER.url + "page.html")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def check_playback(self, name, delays, packets):
        """Plays name once; the reason it failed, or None."""
        starts = [sum(delays[:n + 1]) for n in range(len(delays) - 1)]
        duration = sum(delays)
        played = self.browser.evaluate(PLAY % (json.dumps(name + ".webm"), json.dumps(self.Browser.shown),
                                               json.dumps(self.Browser.read_when_current)), timeout=300)
        if played["first"] != 0:
            return "the first picture is %d" % played["first"]
        # Every packet is decoded. A compositor shows in each display
        # refresh the frame that covers most of it, so a frame shorter than
        # two refreshes of 60 Hz (jittered ticks of a 30 fps capture) may
        # never cover most of one and be dropped; Chromium drops some of the
        # drag scene's in most playbacks. The browser counts what it drops:
        # no more than those. (Callbacks do not tell: one that comes late
        # stands for every frame presented since the one before.)
        gaps = [b - a for a, b in zip(packets, packets[1:])] + [duration - packets[-1]]
        short = sum(1 for gap in gaps if gap < SHORTEST_SURE_MS)
        if played["total"] != len(packets) or played["dropped"] > short:
            return "%d of %d frames presented, %d dropped" % (played["total"], len(packets), played["dropped"])
        if abs(played["duration"] - duration) > 2 or abs(played["currentTime"] - duration) > 2:
            return "duration %.1f ms, ended at media time %.1f ms" % (played["duration"], played["currentTime"])
        frames = played["frames"]

        def picture(at):
            return max(n for n, start in enumerate(starts) if start <= at)

        # The playback's clock: the first frame presented after it starts.
        origin = frames[0]["shown"] - frames[0]["media"]
        for frame in frames:
            time = round(frame["media"])
            if time not in packets:
                return "frame %s has a time of no packet" % frame
            # The canvas holds the frame's picture or a later one: the next
            # packet's, or on a busy machine up to the one after the picture
            # on show at the element's clock when it was drawn (the clock
            # may not have moved on to the picture the canvas got).
            next_packet = packets[min(packets.index(time) + 1, len(packets) - 1)]
            latest = max(picture(next_packet), min(picture(frame["drawn"]) + 1, len(starts) - 1))
            on_show = range(picture(time), latest + 1)
            if frame["marker"] not in on_show:
                return "frame %s at %d ms shows %s" % (frame, time, list(on_show))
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
                # Each delay brings the file's time to the nearest hundredth.
                self.assertAlmostEqual(sum(durations), sum(SCENES[name]) * 1000, delta=5000)


class ChromiumPlaybackTest(Playback, unittest.TestCase):
    Browser = Chromium


class FirefoxPlaybackTest(Playback, unittest.TestCase):
    Browser = Firefox


def main():
    for browser in (Chromium, Firefox):
        found = [path for path in map(shutil.which, browser.commands) if path]
        browser.path = os.environ.get(browser.variable) or (found[0] if found else None)
    if Chromium.path is None and Firefox.path is None:
        print("webm_browser_test: neither chromium nor firefox-esr is on PATH: skipped")
        sys.exit(0)
    shared.main("webm_browser_test", __doc__)


if __name__ == "__main__":
    main()
