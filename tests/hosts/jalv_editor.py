#!/usr/bin/env python3
"""Opens the LV2 build's editor in jalv, a JACK host we did not write, and
checks on the screen that the page drew its dials.

Run it under run-under-xvfb.sh: it needs a private X display. It starts its own
JACK server on the dummy driver under a name of its own, so it needs no sound
card and disturbs no other server.
    jalv_editor.py <directory holding Halvorine.lv2> <plug-in URI> <screenshot.png>
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The dials' paper colour, and how many pixels of it a drawn page shows at
# the least (the page at 560 x 360 shows about 60,000).
DIAL_PAPER = (0xEF, 0xE5, 0xCA)
TOLERANCE = 24
DRAWN_PIXELS = 20000
TIMEOUT_SECONDS = 40


def screen_rgb():
    """The whole screen as raw 8-bit RGB bytes, with its width and height."""
    geometry = subprocess.run(["xdotool", "getdisplaygeometry"], check=True,
                              capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return raw, int(geometry[0]), int(geometry[1])


def count_dial_paper(raw):
    count = 0
    for i in range(0, len(raw) - 2, 3):
        if (abs(raw[i] - DIAL_PAPER[0]) <= TOLERANCE and abs(raw[i + 1] - DIAL_PAPER[1]) <= TOLERANCE
                and abs(raw[i + 2] - DIAL_PAPER[2]) <= TOLERANCE):
            count += 1
    return count


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    lv2_dir, uri, screenshot = sys.argv[1:4]
    for tool in ("jackd", "jack_wait", "jalv.gtk3", "import", "xdotool"):
        if shutil.which(tool) is None:
            print(f"missing {tool} (Debian packages jackd2, jalv, imagemagick, xdotool)")
            return 1

    with tempfile.TemporaryDirectory(prefix="halvorine-jalv-") as home:
        server = f"halvorine-{os.getpid()}"
        env = dict(os.environ, HOME=home, LV2_PATH=lv2_dir, JACK_DEFAULT_SERVER=server,
                   JACK_NO_AUDIO_RESERVATION="1", XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=home)
        jack = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "1024"],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        jalv = None
        try:
            subprocess.run(["jack_wait", "-w", "-t", "20"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            log = open(os.path.join(home, "jalv.log"), "w")
            jalv = subprocess.Popen(["jalv.gtk3", uri], env=env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=subprocess.STDOUT)

            deadline = time.monotonic() + TIMEOUT_SECONDS
            drawn = 0
            while time.monotonic() < deadline and jalv.poll() is None:
                time.sleep(1)
                raw, width, height = screen_rgb()
                drawn = count_dial_paper(raw)
                if drawn > DRAWN_PIXELS:
                    break

            # A moment more, so the screenshot shows the page settled.
            time.sleep(1)
            os.makedirs(os.path.dirname(screenshot), exist_ok=True)
            subprocess.run(["import", "-silent", "-window", "root", screenshot], check=True)

            if jalv.poll() is not None:
                log.flush()
                print(open(log.name).read())
                print(f"jalv ended early with status {jalv.returncode}")
                return 1
            if drawn <= DRAWN_PIXELS:
                print(f"the dials were not drawn: {drawn} pixels of dial paper on the screen "
                      f"(screenshot: {screenshot})")
                return 1
            print(f"dials drawn: {drawn} pixels of dial paper (screenshot: {screenshot})")
        finally:
            if jalv is not None:
                stop(jalv)
            stop(jack)

        if jalv.returncode not in (0, -signal.SIGTERM):
            print(f"jalv crashed on close with status {jalv.returncode}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
