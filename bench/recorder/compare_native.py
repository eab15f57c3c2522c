"""Records one live X scene with the native vistrel record (GIF, GIF with
unchanged pixels transparent, .vrl of 16-bit and of 24-bit pixels),
byzanz-record and ffmpeg's x11grab (to a GIF through a palette of the whole
recording, and losslessly to FFV1), one after the other, and prints for each
the CPU seconds of the recorder and of the X server, the bytes written, the
share of the last frame's pixels that differ from the screen (to five bits a
channel), the last frame's PSNR against the screen (inf: exact) and how far
the frame delays add up from the recording's wall-clock length. Run by
compare_native.sh, which provides the display; see there for usage.

The scene is an xterm typed into with xdotool at a steady pace and a second
one whose text scrolls as lines arrive through a pipe, replayed from one
schedule for every recorder.

With --pan WIDTHxHEIGHT it runs the full-motion comparison instead (see
pan_comparison): a diagonal pan where every frame changes everywhere,
recorded as .vrl, as GIF and with ffmpeg's FFV1, at 10 and at 30 frames a
second."""

import argparse
import math
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "support"))

from PIL import Image, ImageChops  # noqa: E402

from stream_decoding import frame_rgb, read_stream  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("program", help="the native vistrel")
parser.add_argument("--display-pid", type=int, required=True, help="the X server's process, for its CPU time")
parser.add_argument("--seconds", type=int, default=10)
parser.add_argument("--pan", help="WIDTHxHEIGHT: the full-motion comparison at that size")
parser.add_argument("--pan-scene", help="the pan scene program (bench/recorder/pan_scene.cpp)")
parser.add_argument("--convert", help="vistrel-convert, to read the .vrl's frames back")
parser.add_argument("--rates", default="10,30", help="frame rates of the full-motion comparison")
arguments = parser.parse_args()

AREA = (40, 40, 640, 480)  # left, top, width, height
FPS = 10
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
WORDS = ["Vistr", "el re", "cords", " the ", "scree", "n und", "er th", "e poi", "nter ", "at 10", " fps "]


def process_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def wait_for_window(pid):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                               text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise SystemExit("an xterm did not appear")


class Scene:
    def __init__(self, folder):
        self.pipe = os.path.join(folder, "lines")
        if os.path.exists(self.pipe):
            os.unlink(self.pipe)
        os.mkfifo(self.pipe)
        common = ["-fa", "DejaVu Sans Mono", "-fs", "10", "-bg", "white", "-fg", "black",
                  "-xrm", "XTerm*cursorBlink: false"]
        left, top = AREA[0], AREA[1]
        self.processes = [
            subprocess.Popen(["xterm", "-geometry", "40x20+%d+%d" % (left + 8, top + 8)] + common +
                             ["-e", "sh", "-c", "exec cat"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
            subprocess.Popen(["xterm", "-geometry", "36x22+%d+%d" % (left + 330, top + 8)] + common +
                             ["-e", "sh", "-c", "exec cat %s" % self.pipe], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)]
        self.typing = wait_for_window(self.processes[0].pid)
        wait_for_window(self.processes[1].pid)
        self.lines = open(self.pipe, "w", buffering=1)
        subprocess.run(["xdotool", "windowactivate", "--sync", self.typing], check=True)
        subprocess.run(["xdotool", "mousemove", "1000", "620"], check=True)
        time.sleep(1.0)

    def play(self, seconds):
        start = time.monotonic()
        line = 0
        for step in range(seconds):
            sleep_until(start + step)
            typing = subprocess.Popen(["xdotool", "type", "--window", self.typing, "--delay", "80",
                                       WORDS[step % len(WORDS)] + ("\n" if step % 3 == 2 else "")])
            for k in range(5):
                sleep_until(start + step + k * 0.1)
                line += 1
                self.lines.write("%04d %s\n" % (line, "scrolling text " * (1 + line % 2)))
            typing.wait()
        sleep_until(start + seconds)

    def close(self):
        self.lines.close()
        for process in self.processes:
            process.terminate()
            process.wait()
        os.unlink(self.pipe)


def sleep_until(moment):
    if moment > time.monotonic():
        time.sleep(moment - time.monotonic())


def screenshot():
    left, top, width, height = AREA
    png = subprocess.run(["import", "-window", "root", "png:-"], check=True, capture_output=True).stdout
    import io
    return Image.open(io.BytesIO(png)).convert("RGB").crop((left, top, left + width, top + height))


def gif_last_frame_and_delays(path):
    image = Image.open(path)
    delays = []
    index = 0
    while True:
        delays.append(image.info.get("duration", 0))
        last = image.convert("RGB")
        index += 1
        try:
            image.seek(index)
        except EOFError:
            return last, delays


def stream_last_frame_and_delays(path):
    stream = read_stream(path)
    rgb = frame_rgb(stream.frames[-1].pixels, stream.pixel_bits)
    return Image.frombytes("RGB", (stream.width, stream.height), rgb), [f.delay for f in stream.frames]


def video_last_frame_and_delays(path):
    """A constant-rate video's last frame, decoded by ffmpeg, and its frames' delays."""
    width, height = AREA[2], AREA[3]
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    frame_bytes = 3 * width * height
    count = len(raw) // frame_bytes
    last = Image.frombytes("RGB", (width, height), raw[(count - 1) * frame_bytes:count * frame_bytes])
    return last, [1000 / FPS] * count


def last_frame_and_delays(path):
    if path.endswith(".vrl"):
        return stream_last_frame_and_delays(path)
    if path.endswith(".mkv"):
        return video_last_frame_and_delays(path)
    return gif_last_frame_and_delays(path)


def psnr(a, b):
    """Peak signal-to-noise ratio of a against b over all three channels, in dB; inf when they are equal."""
    histogram = ImageChops.difference(a.convert("RGB"), b.convert("RGB")).histogram()
    squares = sum(count * (value % 256) ** 2 for value, count in enumerate(histogram))
    if squares == 0:
        return math.inf
    return 10 * math.log10(255 ** 2 * 3 * a.width * a.height / squares)


def lossless_recorders(program, area, seconds):
    """The recorders that keep every colour, or 16 bits of it: the .vrl in both
    pixel formats and ffmpeg's FFV1 from x11grab, all at the same rate."""
    display = os.environ["DISPLAY"]
    left, top, width, height = AREA
    return [
        ("vistrel record VRL", "vistrel.vrl", [program, "record", "--area", area, "--fps", str(FPS), "--quiet"],
         True),
        ("vistrel VRL 24-bit", "vistrel-24.vrl", [program, "record", "--area", area, "--fps", str(FPS),
                                                  "--exact-colours", "--quiet"], True),
        ("ffmpeg x11grab FFV1", "ffmpeg-ffv1.mkv", ["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab",
                                                    "-draw_mouse", "0", "-framerate", str(FPS), "-video_size",
                                                    "%dx%d" % (width, height), "-t", str(seconds), "-i",
                                                    "%s+%d,%d" % (display, left, top), "-c:v", "ffv1",
                                                    "-pix_fmt", "bgr0", "-threads", "1"], False),
    ]


def differing_share(a, b):
    five = lambda image: image.convert("RGB").point(lambda v: v & 0xF8)  # noqa: E731
    delta = ImageChops.difference(five(a), five(b)).convert("L").point(lambda v: 255 if v else 0)
    return delta.histogram()[255] / (a.width * a.height)


def main():
    folder = tempfile.mkdtemp(prefix="vistrel-native-compare-")
    left, top, width, height = AREA
    display = os.environ["DISPLAY"]
    seconds = arguments.seconds
    area = "%dx%d+%d+%d" % (width, height, left, top)
    recorders = [
        ("vistrel record GIF", "vistrel.gif", [arguments.program, "record", "--area", area, "--fps", str(FPS),
                                               "--quiet"], True),
        # Unchanged pixels made transparent is how byzanz writes its frames too.
        ("vistrel GIF, transp.", "vistrel-transparent.gif", [arguments.program, "record", "--area", area, "--fps",
                                                             str(FPS), "--transparency", "--quiet"], True),
        ("byzanz-record", "byzanz.gif", ["byzanz-record", "--delay=0", "-d", str(seconds), "-x", str(left), "-y",
                                         str(top), "-w", str(width), "-h", str(height)], False),
        # The length as an input option: as an output option ffmpeg 5.1's
        # x11grab never stops.
        ("ffmpeg x11grab", "ffmpeg.gif", ["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0",
                                          "-framerate", str(FPS), "-video_size", "%dx%d" % (width, height), "-t",
                                          str(seconds), "-i", "%s+%d,%d" % (display, left, top), "-vf",
                                          "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=none"],
         False),
    ] + lossless_recorders(arguments.program, area, seconds)
    rows = []
    for label, name, command, interrupt in recorders:
        path = os.path.join(folder, name)
        scene = Scene(folder)
        server_before = process_seconds(arguments.display_pid)
        started = time.monotonic()
        recorder = subprocess.Popen(command + [path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        scene.play(seconds)
        if interrupt:
            recorder.send_signal(2)
        _, status, usage = os.wait4(recorder.pid, 0)
        wall_ms = (time.monotonic() - started) * 1000
        server_seconds = process_seconds(arguments.display_pid) - server_before
        final = screenshot()
        scene.close()
        last, delays = last_frame_and_delays(path)
        rows.append((label, usage.ru_utime + usage.ru_stime, server_seconds, os.path.getsize(path), len(delays),
                     differing_share(last, final), psnr(last, final), sum(delays) - wall_ms))
    print("%d s of typing and scrolling in two xterms, %d x %d at (%d, %d), %d fps asked of each" %
          (seconds, width, height, left, top, FPS))
    print("%-20s %12s %12s %10s %7s %16s %9s %18s" % ("recorder", "CPU s", "X server s", "bytes", "frames",
                                                       "last frame diff", "PSNR dB", "delays - wall ms"))
    for label, cpu, server, size, frames, share, quality, delay_error in rows:
        print("%-20s %12.2f %12.2f %10d %7d %15.2f%% %9.1f %18.0f" % (label, cpu, server, size, frames, 100 * share,
                                                                       quality, delay_error))
    subprocess.run(["rm", "-rf", folder])


# The full-motion comparison.

PAN_STAMP = (256, 16)  # the state's 16 bits, 16 x 16 squares at the top left


def pan_states(stamps):
    """The state numbers that the frames' stamps show, from raw RGB strips."""
    width, height = PAN_STAMP
    shown = set()
    for strip in stamps:
        state = 0
        for bit in range(16):
            at = 3 * (8 * width + bit * 16 + 8)
            state = state << 1 | (1 if sum(strip[at:at + 3]) < 3 * 128 else 0)
        shown.add(state)
    return shown


def ffmpeg_stamps(path):
    width, height = PAN_STAMP
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-vf", "crop=%d:%d:0:0" % PAN_STAMP,
                          "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    size = 3 * width * height
    return [raw[i:i + size] for i in range(0, len(raw), size)]


def vrl_stamps(path, folder):
    frames = os.path.join(folder, "frames")
    subprocess.run(["rm", "-rf", frames])
    subprocess.run([arguments.convert, "--crop", "%dx%d+0+0" % PAN_STAMP, "--frames", frames, path], check=True,
                   stdout=subprocess.DEVNULL)
    return [Image.open(os.path.join(frames, name)).convert("RGB").tobytes() for name in sorted(os.listdir(frames))]


def pan_run(folder, width, height, fps, states, label, name, command):
    """One recorder over the pan: (states kept, CPU s, bytes, s to finish after the stop, peak MB)."""
    path = os.path.join(folder, name)
    scene = subprocess.Popen([arguments.pan_scene, str(width), str(height), str(fps), str(states)],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if scene.stdout.readline().strip() != "ready":
        raise SystemExit("the pan scene did not start")
    recorder = subprocess.Popen(command + [path], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    time.sleep(1.5)  # the recorder's first frames show state 0
    scene.stdin.write("go\n")
    scene.stdin.flush()
    late = scene.stdout.readline().strip()
    time.sleep(0.5)  # the last state is taken
    recorder.send_signal(2)
    stopped = time.monotonic()
    _, status, usage = os.wait4(recorder.pid, 0)
    finish = time.monotonic() - stopped
    scene.stdin.close()
    scene.wait()
    stamps = vrl_stamps(path, folder) if name.endswith(".vrl") else ffmpeg_stamps(path)
    kept = len(pan_states(stamps) & set(range(states)))
    return (label, kept, states, usage.ru_utime + usage.ru_stime, os.path.getsize(path), finish,
            usage.ru_maxrss / 1024, late)


def pan_comparison():
    """A diagonal pan at the --pan size, every frame changing everywhere,
    played at each rate (10 s at 10 fps, 8 s at 30) and recorded by each
    recorder in turn: the states each kept of those shown, its CPU seconds,
    bytes, the time from Control+C to its exit (finishing the file), and its
    peak resident memory."""
    width, height = (int(v) for v in arguments.pan.split("x"))
    folder = tempfile.mkdtemp(prefix="vistrel-pan-compare-")
    display = os.environ["DISPLAY"]
    area = "%dx%d+0+0" % (width, height)
    rows = []
    for fps in (int(rate) for rate in arguments.rates.split(",")):
        states = 100 if fps <= 10 else 8 * fps
        recorders = [
            ("vistrel record VRL", "pan.vrl", [arguments.program, "record", "--area", area, "--fps", str(fps),
                                               "--no-cursor", "--quiet"]),
            ("vistrel record GIF", "pan.gif", [arguments.program, "record", "--area", area, "--fps", str(fps),
                                               "--no-cursor", "--quiet"]),
            ("ffmpeg x11grab FFV1", "pan.mkv", ["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse",
                                                "0", "-framerate", str(fps), "-video_size", "%dx%d" % (width, height),
                                                "-i", "%s+0,0" % display, "-c:v", "ffv1"]),
        ]
        for label, name, command in recorders:
            rows.append((fps,) + pan_run(folder, width, height, fps, states, label, name, command))
    print("diagonal pan, %d x %d, every frame changing everywhere" % (width, height))
    print("%4s %-20s %12s %8s %12s %10s %9s  %s" % ("fps", "recorder", "states kept", "CPU s", "bytes",
                                                      "finish s", "peak MB", "scene"))
    for fps, label, kept, states, cpu, size, finish, peak, late in rows:
        print("%4d %-20s %7d/%-4d %8.2f %12d %10.2f %9.0f  %s" % (fps, label, kept, states, cpu, size, finish,
                                                                  peak, late))
    subprocess.run(["rm", "-rf", folder])


if arguments.pan:
    pan_comparison()
else:
    main()
