"""halvorine-measure's output over small files written here, byte for byte against the text it gave when
expected-measure-output.txt was recorded: any reading that changes, by as little as its last digit, fails.

After a change that is meant to move readings, record the new text with
    test_readings_unchanged.py TOOL --record
and review its diff."""

import difflib
import math
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
# The tool runs in the fixtures' folder, so that the names it reports are the same on every run.
TOOL = str(Path(TOOL).resolve()) if "/" in TOOL else TOOL
RECORD = "--record" in sys.argv
if RECORD:
    sys.argv.remove("--record")
EXPECTED = Path(__file__).with_name("expected-measure-output.txt")


def write_wav(path, frames, rate, as_float=False):
    """frames: one tuple of samples per frame; 16-bit PCM (samples in -1..1) or 32-bit float."""
    channels = len(frames[0])
    flat = [s for frame in frames for s in frame]
    if as_float:
        data = struct.pack(f"<{len(flat)}f", *flat)
    else:
        data = struct.pack(f"<{len(flat)}h", *(max(-32768, min(32767, round(32767 * s))) for s in flat))
    width = 4 if as_float else 2
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3 if as_float else 1,
                         channels, rate, rate * channels * width, channels * width, 8 * width, b"data", len(data))
    Path(path).write_bytes(header + data)


def sine(n, rate, freq, dbfs):
    return 10 ** (dbfs / 20) * math.sin(2 * math.pi * freq * n / rate)


def noise(count, seed):
    """Uniform in -1..1 from a fixed integer generator, the same on every machine."""
    state, out = seed, []
    for _ in range(count):
        state = (state * 1103515245 + 12345) % 2**31
        out.append(state / 2**30 - 1.0)
    return out


def write_fixtures(root):
    """Half a second each, enough for the momentary loudness, but for a ramp long enough for a loudness range."""
    rate = 44100
    write_wav(root / "mono.wav", [(sine(n, rate, 997, -20 if n < 15000 else -8),) for n in range(rate // 2)], rate)

    rate = 48000
    frames = rate * 7 // 2
    hiss = noise(frames, 7)
    write_wav(root / "stereo.wav", [(sine(n, rate, 440, -30 + 20 * n // frames), 0.1 * hiss[n]) for n in range(frames)], rate)

    # Samples no decoder should give, a peak above full scale, and a tail that
    # decays through the denormal range.
    spoiled = [(sine(n, rate, 997, -12), sine(n, rate, 2000, -18)) for n in range(rate // 2)]
    for n, bad in ((1000, math.nan), (3001, math.inf), (9002, -math.inf)):
        spoiled[n] = (bad, spoiled[n][1])
        spoiled[n + 7] = (spoiled[n + 7][0], bad)
    spoiled[12000] = (1.5, -1.25)
    for n in range(rate * 2 // 5, rate // 2):
        spoiled[n] = (1e-39 * (-1) ** n, 3e-42)
    write_wav(root / "spoiled.wav", spoiled, rate, as_float=True)

    write_wav(root / "silence.wav", [(0.0, 0.0)] * (rate // 2), rate)

    rate = 32000
    write_wav(root / "three.wav", [(sine(n, rate, 500, -15), sine(n, rate, 1500, -25), sine(n, rate, 3000, -6)) for n in range(rate // 2)], rate)


FILES = ["mono.wav", "stereo.wav", "spoiled.wav", "silence.wav", "three.wav"]
RUNS = {
    "json, log, blocks of 512": ["--format", "json", "--log", "--block", "512"],
    "json, blocks of 7": ["--format", "json", "--block", "7"],
    "csv, blocks of 512": ["--format", "csv", "--block", "512"],
    "album with summary, blocks of 7": ["--album", "--summary", "summary.jsonl", "--block", "7"],
}


def outputs(root):
    text = []
    for name, options in RUNS.items():
        result = subprocess.run([TOOL, "-q", "-j", "2", *options, *FILES], cwd=root, capture_output=True, text=True, timeout=300)
        text.append(f"== {name}: status {result.returncode}\n{result.stdout}== {name}: standard error\n{result.stderr}")
        summary = root / "summary.jsonl"
        if summary.exists():
            text.append(f"== {name}: summary\n{summary.read_text()}")
            summary.unlink()
    return "".join(text).replace(str(root), "FOLDER")


class ReadingsUnchanged(unittest.TestCase):
    def test_output_is_byte_identical_to_the_recorded_one(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder).resolve()
            write_fixtures(root)
            actual = outputs(root)
        if RECORD:
            EXPECTED.write_text(actual)
            self.skipTest(f"recorded {EXPECTED.name}")
        expected = EXPECTED.read_text()
        if actual != expected:
            diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True), "recorded", "now", n=0)
            self.fail("halvorine-measure's output changed:\n" + "".join(list(diff)[:60]))


if __name__ == "__main__":
    unittest.main()
