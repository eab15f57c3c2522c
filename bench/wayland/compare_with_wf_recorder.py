"""Records the same live sway scene with vistrel record (GIF and .vrl,
through the compositor's screen copy) and Debian's wf-recorder at 10 and 30
frames a second, and prints each recorder's CPU time, the compositor's CPU
time beyond that of the scene alone, the frames and the file's size.

The scenes, each recorded 640 x 480 at (100, 100) on a headless sway:
"pictures", the Wayland tests' scene program showing a new picture of
coloured cells 25 times a second (all of the area changes every frame);
"terminal", a foot terminal over the output printing a line every 40 ms
(a scrolling terminal). wf-recorder has no frame-rate ceiling of its own:
it takes a frame at every change and its ffmpeg fps filter keeps the rate
asked for.

usage: compare_with_wf_recorder.py VISTREL SCENE [--seconds N] [--scene pictures|terminal]"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))

from recorded_frames import SceneProcess  # noqa: E402
from wayland_session import PrivateWaylandSession  # noqa: E402

AREA = (100, 100, 640, 480)
PICTURES_PER_SECOND = 25
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a running process, in seconds."""
    with open("/proc/%d/stat" % pid) as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def sway_pid(session):
    """sway itself, which runuser may have started as its child."""
    pid = session.sway.pid
    for _ in range(3):
        with open("/proc/%d/comm" % pid) as file:
            if file.read().strip() == "sway":
                return pid
        with open("/proc/%d/task/%d/children" % (pid, pid)) as file:
            children = file.read().split()
        if not children:
            break
        pid = int(children[0])
    return session.sway.pid


class TerminalScene:
    def __init__(self):
        script = "i=0; while :; do i=$((i+1)); echo \"line $i: $(date +%T.%N) the quick brown fox\"; sleep 0.04; done"
        self.process = subprocess.Popen(["foot", "sh", "-c", script], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    def close(self):
        self.process.kill()
        self.process.wait()


class ChangingScene:
    def __init__(self, program):
        self.scene = SceneProcess([program] + [str(v) for v in AREA], AREA)
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        number = 0
        while self.running:
            started = time.monotonic()
            self.scene.show_number(number)
            number += 1
            time.sleep(max(0.0, 1.0 / PICTURES_PER_SECOND - (time.monotonic() - started)))

    def close(self):
        self.running = False
        self.thread.join()
        self.scene.close()


def run_for(command, seconds, sway):
    """Runs command for seconds, then Control+C; answers (recorder CPU s, sway CPU s)."""
    sway_before = cpu_seconds(sway)
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    process.send_signal(signal.SIGINT)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = status
    return usage.ru_utime + usage.ru_stime, cpu_seconds(sway) - sway_before


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vistrel")
    parser.add_argument("scene")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--scene", choices=("pictures", "terminal"), default="pictures")
    arguments = parser.parse_args()
    if shutil.which("wf-recorder") is None:
        sys.exit("compare_with_wf_recorder: wf-recorder is missing (scripts/setup installs it)")
    folder = tempfile.mkdtemp(prefix="vistrel-bench-wayland-")
    session = PrivateWaylandSession()
    scene = ChangingScene(arguments.scene) if arguments.scene == "pictures" else TerminalScene()
    try:
        sway = sway_pid(session)
        left, top, width, height = AREA
        seconds = arguments.seconds
        # The compositor's CPU for the scene alone, over the same time.
        before = cpu_seconds(sway)
        time.sleep(seconds)
        baseline = cpu_seconds(sway) - before
        print("%s scene alone: sway %.2f s CPU in %.0f s" % (arguments.scene, baseline, seconds))
        print("%-26s %4s %9s %9s %12s %10s" % ("recorder", "fps", "CPU s", "CPU %", "sway extra s", "file KB"))
        for fps in (10, 30):
            cases = [
                ("vistrel record .gif", [arguments.vistrel, "record", "--quiet", "--fps", str(fps), "--area",
                                         "%dx%d+%d+%d" % (width, height, left, top)], "out.gif"),
                ("vistrel record .vrl", [arguments.vistrel, "record", "--quiet", "--fps", str(fps), "--area",
                                         "%dx%d+%d+%d" % (width, height, left, top)], "out.vrl"),
                ("wf-recorder (libx264)", ["wf-recorder", "-g", "%d,%d %dx%d" % (left, top, width, height), "-F",
                                           "fps=%d" % fps, "-f"], "out.mp4"),
            ]
            for name, command, output in cases:
                path = os.path.join(folder, "%d-%s" % (fps, output))
                recorder, sway_cpu = run_for(command + [path], seconds, sway)
                size = os.path.getsize(path) / 1024 if os.path.exists(path) else 0
                print("%-26s %4d %9.2f %8.1f%% %12.2f %10.0f" % (name, fps, recorder, 100 * recorder / seconds,
                                                                 sway_cpu - baseline, size))
                sys.stdout.flush()
    finally:
        scene.close()
        session.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
