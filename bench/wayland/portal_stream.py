"""The portal path's figures on a headless mutter (software rendering, as
on a CI machine): a foot terminal printing a line every 20 ms, a 640 x 480
area of it taken through the desktop portal's screen cast at 10, 30 and 60
grabs a second; for each, the pictures mutter delivered a second, the grabs
that found a new one, and the time from the compositor's frame (the
buffer's presentation time) to the grab that hands it to the file. The
portal's dialog is answered once; the later runs start on its token.

usage: portal_stream.py BENCH SHOT SESSION_SCRIPT [--seconds N]"""

import argparse
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "wayland", "portal_e2e"))

AREA = "640x480+0+0"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench")
    parser.add_argument("shot")
    parser.add_argument("session_script")
    parser.add_argument("--seconds", type=float, default=5)
    arguments = parser.parse_args()
    os.environ["VISTREL_MUTTER_SHOT"] = arguments.shot
    os.environ["VISTREL_PORTAL_SESSION"] = arguments.session_script
    import portal_session  # noqa: E402  (reads the variables above)

    session = portal_session.MutterSession()
    try:
        folder = tempfile.mkdtemp(prefix="vistrel-portal-bench-")
        session.give(folder)
        terminal = session.start(["foot", "sh", "-c", "while :; do date +%s.%N; sleep 0.02; done"])
        environment = {"XDG_CONFIG_HOME": folder}
        for index, fps in enumerate((10, 30, 60)):
            bench = subprocess.Popen([arguments.bench, str(arguments.seconds), str(fps), AREA],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     **session.popen_options(environment))
            if index == 0:
                portal_session.answer_dialog(session, share=True)
            out, err = bench.communicate(timeout=arguments.seconds + 60)
            print(out.strip() or err.strip())
        terminal.kill()
        terminal.wait()
    finally:
        session.close()


if __name__ == "__main__":
    main()
