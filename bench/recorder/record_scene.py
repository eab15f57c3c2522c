"""Plays the same live X scene several times and records it with vistrel.exe
under Wine (GIF and .vrl) and with byzanz-record, then prints CPU time, size,
frame count and fidelity side by side. Run by compare_with_byzanz.sh, which
provides the display, the window manager, the Wine prefix and a persistent
wineserver; see there for usage.

The scene is two xterms: one typed into with xdotool at a steady pace, one
whose text scrolls as numbered lines arrive through a pipe. It runs in
one-second steps: half a second of typing and scrolling, then half a second of
stillness, in the middle of which the reference run takes its screenshots.
Every step is scheduled against one start time, so every run shows the same
pictures at the same moments."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(os.path.dirname(HERE))

parser = argparse.ArgumentParser()
parser.add_argument("build", help="the Windows build tree")
parser.add_argument("--display-pid", type=int, required=True, help="the X server's process, for its CPU time")
parser.add_argument("--seconds", type=int, default=10)
parser.add_argument("--keep", help="a folder to copy the recordings and the reference screenshots into")
arguments = parser.parse_args()

os.environ["VISTREL_E2E_PROGRAM"] = os.path.join(arguments.build, "vistrel.exe")
os.environ["VISTREL_E2E_DRIVER"] = os.path.join(arguments.build, "tests", "windows", "e2e", "vistrel_e2e_driver.exe")
sys.path.insert(0, os.path.join(REPOSITORY, "tests", "windows", "e2e"))
sys.path.insert(0, os.path.join(REPOSITORY, "tests", "support"))

from PIL import Image, ImageChops  # noqa: E402

import e2e_support  # noqa: E402
from stream_decoding import read_stream  # noqa: E402

FRAMES_PER_SECOND = 10
STEP_SECONDS = 1.0
ACTIVE_SECONDS = 0.5  # typing and scrolling; the rest of each step is still
MOMENT_IN_STEP = 0.75  # where the reference screenshots are taken
TYPING_DELAY_MS = 80  # one key every 80 ms: six keys fill the active half step
LINES_PER_STEP = 5
WORDS = ["Vistr", "el re", "cords", " the ", "scree", "n und", "er it", "s hol", "e at ", "10 fp",
         "s and", " byza", "nz re", "cords", " the "]
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def run(*command, **options):
    return subprocess.run([str(c) for c in command], check=True, capture_output=True, text=True, **options).stdout


# CPU time of processes, read from /proc while they run.

def process_ticks(pid):
    """User plus system clock ticks of all the process's threads, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])


def wine_processes():
    """{pid: name} of every process of this Wine prefix: the server and the
    programs (services, explorer and the like included)."""
    marker = ("WINEPREFIX=" + os.environ["WINEPREFIX"]).encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            # The scene's X programs inherit WINEPREFIX too; Wine's own are
            # its loader and its server.
            if not os.path.basename(os.readlink("/proc/%s/exe" % entry)).startswith("wine"):
                continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        found[int(entry)] = os.path.basename(command.replace("\\", "/"))
    return found


class CpuMeter:
    """CPU seconds of named groups of processes between start() and stop().
    groups maps a group name to a function that answers the pids at the time."""

    def __init__(self, groups):
        self.groups = groups

    def _sample(self):
        return {name: {pid: process_ticks(pid) for pid in pids()} for name, pids in self.groups.items()}

    def start(self):
        self.before = self._sample()

    def stop(self):
        """{group: seconds}; self.by_name[group] splits each group by program name."""
        after = self._sample()
        names = wine_processes()
        seconds = {}
        self.by_name = {}
        for group, ticks in after.items():
            split = self.by_name[group] = {}
            for pid, value in ticks.items():
                if value is not None:
                    name = names.get(pid, str(pid))
                    split[name] = split.get(name, 0) + (value - (self.before[group].get(pid) or 0)) / CLOCK_TICKS
            seconds[group] = sum(split.values())
        return seconds


# The scene.

class Scene:
    """The two xterms, placed relative to the recorded rectangle."""

    def __init__(self, rect, folder):
        self.rect = rect
        self.pipe = os.path.join(folder, "lines")
        if os.path.exists(self.pipe):
            os.unlink(self.pipe)
        os.mkfifo(self.pipe)
        left, top = rect[0], rect[1]
        common = ["-fa", "DejaVu Sans Mono", "-fs", "10", "-bg", "white", "-fg", "black",
                  "-xrm", "XTerm*cursorBlink: false", "-xrm", "XTerm*allowSendEvents: true"]
        self.processes = []
        self.typing = self._terminal(["-geometry", "40x20+%d+%d" % (left + 8, top + 8), "-T", "typing"] + common +
                                     ["-e", "sh", "-c", "exec cat"])
        self.scrolling = self._terminal(["-geometry", "40x22+%d+%d" % (left + 350, top + 8), "-T", "scrolling"] +
                                        common + ["-e", "sh", "-c", "exec cat %s" % self.pipe])
        self.lines = open(self.pipe, "w", buffering=1)
        self.line_number = 0
        # Openbox gives the newest window the focus; the typed-into one should
        # have it, and show the same cursor, in every run.
        run("xdotool", "windowactivate", "--sync", self.typing)
        e2e_support.park_pointer()
        time.sleep(1.0)

    def _terminal(self, options):
        process = subprocess.Popen(["xterm"] + options, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        found = e2e_support.wait_until(
            lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                                   capture_output=True, text=True).stdout.split(), "the xterm window")
        return found[0]

    def play(self, seconds, at_moment=None):
        """Plays the steps from now; at_moment(k) is called in the still half of step k."""
        start = time.monotonic()
        for step in range(seconds):
            step_start = start + step * STEP_SECONDS
            sleep_until(step_start)
            word = WORDS[step % len(WORDS)] + ("\n" if step % 3 == 2 else "")
            typing = subprocess.Popen(["xdotool", "type", "--window", self.typing, "--delay", str(TYPING_DELAY_MS),
                                       word], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for line in range(LINES_PER_STEP):
                sleep_until(step_start + line * ACTIVE_SECONDS / LINES_PER_STEP)
                self.line_number += 1
                self.lines.write("%04d %s\n" % (self.line_number, "scrolling text " * (1 + self.line_number % 2)))
            typing.wait()
            if at_moment is not None:
                sleep_until(step_start + MOMENT_IN_STEP)
                at_moment(step)
        sleep_until(start + seconds * STEP_SECONDS)

    def close(self):
        self.lines.close()
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                process.wait()
        os.unlink(self.pipe)


def sleep_until(moment):
    delay = moment - time.monotonic()
    if delay > 0:
        time.sleep(delay)


# Reading the recordings back: each as (start ms, picture) in display order.

def gif_frames(path):
    """The composited frames of a GIF with the time each one appears."""
    frames = []
    image = Image.open(path)
    shown_ms = 0
    index = 0
    while True:
        frames.append((shown_ms, image.convert("RGB")))
        shown_ms += image.info.get("duration", 0)
        index += 1
        try:
            image.seek(index)
        except EOFError:
            return frames


def stream_frames(path, wanted_ms):
    """The frames of a .vrl shown at the moments wanted_ms (ms after the first
    frame appears), and the frame count. A frame's delay is the time since the
    previous one, so frame k appears at the sum of the delays after the first."""
    stream = read_stream(path)
    times = [0]
    for frame in stream.frames[1:]:
        times.append(times[-1] + frame.delay)
    picked = []
    for moment in wanted_ms:
        index = max(i for i, t in enumerate(times) if t <= moment) if moment >= 0 else 0
        picked.append((times[index], stream.frames[index].pixels))
    images = {}
    for _, pixels in picked:
        if pixels not in images:
            images[pixels] = e2e_support.stream_pixels_to_image(pixels, stream.width, stream.height)
    return [(t, images[p]) for t, p in picked], stream


def frame_at(frames, moment_ms):
    candidates = [picture for shown, picture in frames if shown <= moment_ms]
    return candidates[-1] if candidates else frames[0][1]


def difference(picture, reference):
    """(share of pixels that differ to five bits per channel, mean absolute
    difference per channel on the five-bit values 0-31)."""
    a = e2e_support.reduce_to_five_bits(picture)
    b = e2e_support.reduce_to_five_bits(reference)
    delta = ImageChops.difference(a, b)
    differing = sum(delta.convert("L").point(lambda v: 255 if v else 0).histogram()[255:])
    histogram = delta.histogram()  # 256 counts for each of red, green and blue
    channel_sum = sum((i % 256 >> 3) * count for i, count in enumerate(histogram))
    pixels = picture.width * picture.height
    return differing / pixels, channel_sum / (3 * pixels)


# The runs.

class Result:
    def __init__(self, label):
        self.label = label
        self.cpu = {}
        self.wine_split = {}
        self.size = 0
        self.frames = 0
        self.delays = []
        self.moment_differences = []
        self.last_difference = None
        self.replayed_identically = None


def moments_ms(seconds):
    return [int(1000 * (k * STEP_SECONDS + MOMENT_IN_STEP)) for k in range(seconds)]


def fidelity(result, frames_at_moments, last_frame, references, final_screen, final_reference):
    result.moment_differences = [difference(picture, reference)
                                 for picture, reference in zip(frames_at_moments, references)]
    result.last_difference = difference(last_frame, final_screen)
    result.replayed_identically = e2e_support.differing_box(final_screen, final_reference) is None


def main():
    seconds = arguments.seconds
    folder = tempfile.mkdtemp(prefix="vistrel-byzanz-")
    # Apart: the save dialog lists the output folder, and Wine must not meet
    # the scene's pipes there.
    pipe_folder, output_folder = os.path.join(folder, "pipes"), os.path.join(folder, "out")
    os.mkdir(pipe_folder)
    os.mkdir(output_folder)
    driver = e2e_support.Driver()
    driver_pids = set()
    recorder = None

    def start_recorder(output, prefs=0):
        """The recorder from a folder of its own, its last file set to
        output: Wine's save dialog would add the preferred type's extension
        to a name of the other type."""
        program_folder = tempfile.mkdtemp(dir=folder)
        settings = e2e_support.window_settings(60, 40, 740, 500, maxfps=FRAMES_PER_SECOND, prefs=prefs,
                                               lastfn=e2e_support.wine_path(output))
        return e2e_support.Recorder(driver, program_folder, settings).start()

    def recorder_pids():
        return [pid for pid, name in wine_processes().items() if name == "vistrel.exe"]

    def other_wine_pids():
        return [pid for pid, name in wine_processes().items() if name != "vistrel.exe" and pid not in driver_pids]

    def display_pids():
        return [arguments.display_pid]

    try:
        recorder = start_recorder(os.path.join(output_folder, "vistrel.gif"))
        rect = recorder.capture_rect()
        width, height = rect[2] - rect[0], rect[3] - rect[1]
        driver_pids = {pid for pid, name in wine_processes().items() if "driver" in name}

        # The reference: the scene alone, photographed in the still half of every step and at the end.
        references = []
        scene = Scene(rect, pipe_folder)
        scene.play(seconds, lambda step: references.append(e2e_support.screenshot(rect)))
        final_reference = e2e_support.screenshot(rect)
        scene.close()

        results = []
        # Unchanged pixels made transparent is how byzanz writes its frames too.
        runs = (("vistrel GIF (Wine)", "vistrel.gif", 0), ("vistrel GIF, transp.", "vistrel-transparent.gif",
                                                            e2e_support.GIF_TRANSPARENCY),
                ("vistrel VRL (Wine)", "vistrel.vrl", 0))
        for label, name, prefs in runs:
            extension = name.rsplit(".", 1)[1]
            result = Result(label)
            path = os.path.join(output_folder, name)
            if recorder is None:
                recorder = start_recorder(path, prefs)
            scene = Scene(rect, pipe_folder)
            meter = CpuMeter({"recorder": recorder_pids, "wine": other_wine_pids, "x": display_pids})
            recorder.start_recording(path)
            meter.start()
            recording_rect = recorder.capture_rect()
            scene.play(seconds)
            recorder.stop()
            result.cpu = meter.stop()
            result.wine_split = meter.by_name["wine"]
            final_screen = e2e_support.screenshot(rect)
            scene.close()
            if recording_rect != rect:
                raise SystemExit("the capture rectangle moved from %s to %s when recording began" %
                                 (rect, recording_rect))
            result.size = os.path.getsize(path)
            if extension == "gif":
                frames = gif_frames(path)
                result.frames = len(frames)
                result.delays = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
                at_moments = [frame_at(frames, m) for m in moments_ms(seconds)]
                last = frames[-1][1]
            else:
                picked, stream = stream_frames(path, moments_ms(seconds) + [10 ** 9])
                result.frames = len(stream.frames)
                result.delays = [frame.delay for frame in stream.frames[1:]]
                at_moments = [picture for _, picture in picked[:-1]]
                last = picked[-1][1]
            fidelity(result, at_moments, last, references, final_screen, final_reference)
            results.append(result)
            recorder.quit()
            recorder = None

        # byzanz-record on the same rectangle. It starts its command (-e) when
        # it starts recording and stops when the command ends, so the command
        # tells the scene when to begin and then lasts the scene's length.
        result = Result("byzanz-record")
        path = os.path.join(output_folder, "byzanz.gif")
        scene = Scene(rect, pipe_folder)
        started = os.path.join(pipe_folder, "started")
        os.mkfifo(started)
        byzanz = subprocess.Popen(["byzanz-record", "--delay=0", "-x", str(rect[0]), "-y", str(rect[1]),
                                   "-w", str(width), "-h", str(height),
                                   "-e", "sh -c 'echo > %s; exec sleep %d'" % (started, seconds), path],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(started) as f:
            f.readline()
        # The Wine processes are still there, idle: their time over the same
        # stretch is what they cost with no recorder running.
        meter = CpuMeter({"recorder": lambda: [byzanz.pid], "wine": other_wine_pids, "x": display_pids})
        meter.start()
        startup_seconds = meter.before["recorder"][byzanz.pid] / CLOCK_TICKS
        scene.play(seconds)
        _, status, usage = os.wait4(byzanz.pid, 0)
        byzanz.returncode = status
        result.cpu = meter.stop()
        result.wine_split = meter.by_name["wine"]
        # The process is gone now: its whole time comes from wait4, minus what
        # it had spent before the recording began (and its command's sleep,
        # which is next to nothing).
        whole_seconds = usage.ru_utime + usage.ru_stime
        result.cpu["recorder"] = whole_seconds - startup_seconds
        final_screen = e2e_support.screenshot(rect)
        scene.close()
        result.size = os.path.getsize(path)
        frames = gif_frames(path)
        result.frames = len(frames)
        result.delays = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
        fidelity(result, [frame_at(frames, m) for m in moments_ms(seconds)], frames[-1][1], references,
                 final_screen, final_reference)
        results.append(result)

        report(results, rect, seconds, startup_seconds, whole_seconds)
        if arguments.keep:
            os.makedirs(arguments.keep, exist_ok=True)
            for k, picture in enumerate(references):
                picture.save(os.path.join(output_folder, "reference-%02d.png" % k))
            final_reference.save(os.path.join(output_folder, "reference-final.png"))
            subprocess.run(["cp", "-r", output_folder + "/.", arguments.keep], check=True)
    finally:
        if recorder is not None:
            recorder.kill()
        driver.close()
        subprocess.run(["rm", "-rf", folder])


def wine_parts(result):
    """(wineserver seconds, seconds of the other Wine processes)."""
    server = sum(v for name, v in result.wine_split.items() if name.startswith("wineserver"))
    return server, sum(result.wine_split.values()) - server


def report(results, rect, seconds, byzanz_startup, byzanz_whole):
    width, height = rect[2] - rect[0], rect[3] - rect[1]
    idle_server, idle_other = wine_parts(results[-1])
    print("%d s of typing and scrolling in two xterms, %d x %d at (%d, %d); vistrel at maxfps %d" %
          (seconds, width, height, rect[0], rect[1], FRAMES_PER_SECOND))
    print()
    header = "%-21s %8s %6s %6s %6s %6s %6s %9s %6s %11s %14s %14s %5s"
    print(header % ("", "recorder", "wine-", "other", "total", "net", "X", "size", "frames", "delay ms",
                    "at 10 moments", "last frame", "same"))
    print(header % ("", "CPU s", "server", "wine", "CPU s", "CPU s", "server", "bytes", "", "min/med/max",
                    "differ  mean", "differ  mean", "scene"))
    for r in results:
        is_wine = r.label.startswith("vistrel")
        server, other = wine_parts(r)
        total = r.cpu["recorder"] + (server + other if is_wine else 0)
        net = r.cpu["recorder"] + (server - idle_server + other - idle_other if is_wine else 0)
        delays = sorted(r.delays) or [0]
        shares = [d[0] for d in r.moment_differences]
        levels = [d[1] for d in r.moment_differences]
        print("%-21s %8.2f %6s %6s %6.2f %6.2f %6.2f %9d %6d %11s %6.2f%% %6.3f %6.2f%% %6.3f %5s" % (
            r.label, r.cpu["recorder"], "%.2f" % server if is_wine else "-", "%.2f" % other if is_wine else "-",
            total, net, r.cpu["x"], r.size, r.frames, "%d/%d/%d" % (delays[0], delays[len(delays) // 2], delays[-1]),
            100 * sum(shares) / len(shares), sum(levels) / len(levels), 100 * r.last_difference[0],
            r.last_difference[1], "yes" if r.replayed_identically else "NO"))
    print()
    print("CPU: user + system seconds of all threads, from /proc/PID/stat, between the end of vistrel's countdown")
    print("  (byzanz: its start of recording) and the stop. wineserver: the prefix's server; other wine: the")
    print("  prefix's other Wine processes, the test driver excepted; total = recorder + wineserver + other wine.")
    print("  The same Wine processes idled over the byzanz run: wineserver %.2f, other wine %.2f (%s);" %
          (idle_server, idle_other, ", ".join("%s %.2f" % item for item in sorted(results[-1].wine_split.items(),
                                                                                  key=lambda item: -item[1])
                                              if not item[0].startswith("wineserver") and item[1] > 0) or "none"))
    print("  net = total minus that idle share. byzanz-record: %.2f s over its whole life, %.2f s of it before"
          % (byzanz_whole, byzanz_startup))
    print("  recording began (not in its row). X server: the private Xvfb over the same stretch.")
    print("Fidelity, to 5 bits per channel: 'at 10 moments' compares the frame shown 0.75 s into each 1 s step")
    print("  (the still half) with a screenshot of a reference run of the scene; 'last frame' compares the last")
    print("  frame with a screenshot taken after the stop. differ = share of pixels that differ; mean = mean")
    print("  absolute difference per channel, in 5-bit steps (0-31). same scene: the screen at the end of the run")
    print("  equals the reference run's.")


if __name__ == "__main__":
    main()
