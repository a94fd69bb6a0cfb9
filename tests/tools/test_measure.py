"""Runs halvorine-measure on small WAV files written here and checks its JSON lines."""

import json
import math
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
READINGS = ["vuL", "vuR", "pkL", "pkR", "lufsST", "lufsI", "tpL", "tpR", "lra", "lufsM", "maxMomentary", "maxShortTerm", "plr"]
# Peaks of the last host block: they depend on where the blocks fall.
PER_BLOCK = {"pkL", "pkR", "tpL", "tpR"}


def write_tone(path, channels, seconds=None, dbfs=-20.0, rate=48000, freq=997.0, frames=None):
    """A tone of `seconds`, or of exactly `frames` samples; a list of levels plays them in equal steps."""
    levels = dbfs if isinstance(dbfs, list) else [dbfs]
    count = frames if frames is not None else int(rate * seconds)
    data = bytearray()
    for n in range(count):
        amplitude = 10 ** (levels[n * len(levels) // count] / 20)
        value = round(32767 * amplitude * math.sin(2 * math.pi * freq * n / rate))
        data += struct.pack("<" + "h" * channels, *([value] * channels))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(data))


def run(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=120)


class MeasureTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        root = Path(cls.dir.name)
        cls.stereo = root / "stereo.wav"
        cls.mono = root / "mono.wav"
        cls.six = root / "six.wav"
        cls.steps = root / "steps.wav"
        cls.odd_length = root / "odd-length.wav"
        write_tone(cls.stereo, 2, 4.0)
        write_tone(cls.mono, 1, 4.0)
        write_tone(cls.six, 6, 1.0)
        write_tone(cls.steps, 2, 3.0, dbfs=[-30.0, -10.0, -20.0])
        write_tone(cls.odd_length, 1, frames=48001)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_reports_every_reading_and_the_maxima(self):
        result = run("--block", 333, self.stereo)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = json.loads(result.stdout)
        self.assertEqual(line["sampleRate"], 48000)
        self.assertEqual(line["channels"], 2)
        self.assertAlmostEqual(line["seconds"], 4.0, places=3)
        for name in READINGS + ["maxSamplePeak", "maxTruePeak"]:
            self.assertIn(name, line)
        self.assertAlmostEqual(line["lufsI"], -20.0, delta=0.05)
        self.assertAlmostEqual(line["lufsM"], -20.0, delta=0.05)
        self.assertAlmostEqual(line["maxMomentary"], -20.0, delta=0.05)
        self.assertAlmostEqual(line["maxShortTerm"], -20.0, delta=0.05)
        self.assertAlmostEqual(line["plr"], 0.0, delta=0.05)
        self.assertAlmostEqual(line["pkL"], -20.0, delta=0.05)
        self.assertAlmostEqual(line["lra"], 0.0, delta=0.15)
        self.assertGreaterEqual(line["maxTruePeak"], line["maxSamplePeak"])

    def test_mono_reads_three_decibels_lower(self):
        line = json.loads(run(self.mono).stdout)
        self.assertEqual(line["channels"], 1)
        self.assertAlmostEqual(line["lufsI"], -23.01, delta=0.05)
        self.assertAlmostEqual(line["lufsM"], -23.01, delta=0.05)
        self.assertAlmostEqual(line["plr"], 3.01, delta=0.05)
        self.assertEqual(line["vuL"], line["vuR"])

    def test_six_channels_measure_as_5_1(self):
        result = run(self.six)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = json.loads(result.stdout)
        self.assertEqual((line["channels"], line["layout"]), (6, "5.1"))
        # The same tone on every channel: L, R and C count once, Ls and Rs 1.41 times, the LFE not at all.
        self.assertAlmostEqual(line["lufsI"], -20.0 + 10 * math.log10((3 + 2 * 1.41) / 2), delta=0.05)

    def test_log_prints_a_line_every_100_ms(self):
        lines = [json.loads(l) for l in run("--log", self.stereo).stdout.splitlines()]
        logged = [l for l in lines if "t" in l]
        self.assertEqual(len(logged), 40)
        self.assertAlmostEqual(logged[9]["t"], 1.0)
        self.assertEqual(logged[0]["lra"], -1)
        self.assertIn("sampleRate", lines[-1])

    def test_log_lines_carry_the_readings_at_their_own_moment(self):
        # One host block for the whole file, or odd small ones: the lines at each
        # tenth of a second agree, and they follow the level steps.
        whole, small = (
            [l for l in map(json.loads, run("--log", "--block", block, self.steps).stdout.splitlines()) if "t" in l]
            for block in (1 << 20, 61)
        )
        self.assertEqual(len(whole), 30)
        self.assertEqual([l["t"] for l in whole], [n / 10 for n in range(1, 31)])
        for a, b in zip(whole, small):
            for name in set(READINGS) - PER_BLOCK:
                self.assertEqual(a[name], b[name], f"{name} at {a['t']} s")
        self.assertAlmostEqual(whole[9]["lufsM"], -30.0, delta=0.05)
        self.assertAlmostEqual(whole[19]["lufsM"], -10.0, delta=0.05)
        self.assertAlmostEqual(whole[29]["lufsM"], -20.0, delta=0.05)

    def test_seconds_keep_every_digit(self):
        line = json.loads(run(self.odd_length).stdout)
        self.assertEqual(line["seconds"], 48001 / 48000)

    def test_unreadable_files_fail_without_stopping_the_others(self):
        garbage = Path(self.dir.name) / "garbage.wav"
        garbage.write_bytes(b"RIFF not really")
        result = run(garbage, Path(self.dir.name) / "missing.flac", self.stereo)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("garbage.wav", result.stderr)
        self.assertIn("missing.flac", result.stderr)
        self.assertEqual(len(result.stdout.splitlines()), 1)

    def test_rejects_a_bad_block_size(self):
        for bad in ("0", "-5", "abc"):
            self.assertNotEqual(run("--block", bad, self.stereo).returncode, 0, bad)


if __name__ == "__main__":
    unittest.main()
