"""EBU Tech 3341's momentary and short-term cases (1, 2, 10, 12, 13, 14) through halvorine-measure.

The signals are generated here as 32-bit float WAV files at 48 and 44.1 kHz and measured in host
blocks of 512 and of an odd 61 samples. Every expected value holds to the document's 0.1 LU.
"""

import array
import json
import math
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
RATES = (48000, 44100)
BLOCKS = (512, 61)
TOLERANCE = 0.1
SILENT = None


def tone_sequence(segments, rate):
    """Stretches of a 1 kHz tone at the given dBFS (None for silence), with continuous phase."""
    out = array.array("f")
    start = 0
    for dbfs, seconds in segments:
        n = round(seconds * rate)
        if dbfs is SILENT:
            out.extend(array.array("f", bytes(4 * n)))
        else:
            a = 10 ** (dbfs / 20)
            step = 2 * math.pi * 1000 / rate
            out.extend(a * math.sin(step * i) for i in range(start, start + n))
        start += n
    return out


def write_stereo_float_wav(path, samples, rate):
    frames = array.array("f", bytes(8 * len(samples)))
    frames[0::2] = samples
    frames[1::2] = samples
    data = frames.tobytes()
    fmt = struct.pack("<HHIIHHH", 3, 2, rate, rate * 8, 8, 32, 0)
    fact = struct.pack("<I", len(samples))
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
    body += b"data" + struct.pack("<I", len(data)) + data
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def case10(i):
    return [(SILENT, i * 0.15), (-23.0, 3.0), (SILENT, 1.0)]


def case12():
    return [(-20.0, 0.18), (-30.0, 0.22)] * 25


def case13(i):
    return [(SILENT, i * 0.02), (-23.0, 0.4), (SILENT, 1.0)]


def case14():
    segments = []
    for i in range(20):
        segments += [(SILENT, i * 0.02), (-38.0 + i, 0.4), (SILENT, 0.4 - i * 0.02)]
    return segments


class Tech3341ThroughTheTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.files = {}
        for rate in RATES:
            root = Path(cls.dir.name) / str(rate)
            root.mkdir()
            signals = {"case1": [(-23.0, 20.0)], "case2": [(-33.0, 20.0)], "case12": case12(), "case14": case14()}
            signals.update({f"case10-{i:02}": case10(i) for i in range(20)})
            signals.update({f"case13-{i:02}": case13(i) for i in range(20)})
            for name, segments in signals.items():
                path = root / f"{name}.wav"
                write_stereo_float_wav(path, tone_sequence(segments, rate), rate)
                cls.files[rate, name] = path

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def measure(self, rate, block, names, log=False):
        args = [TOOL, "--block", str(block)] + (["--log"] if log else []) + [str(self.files[rate, n]) for n in names]
        result = subprocess.run(args, capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [json.loads(line) for line in result.stdout.splitlines()]

    def runs(self):
        for rate in RATES:
            for block in BLOCKS:
                with self.subTest(rate=rate, block=block):
                    yield rate, block

    def test_cases_1_and_2_read_the_same_on_every_time_scale(self):
        for rate, block in self.runs():
            for line, level in zip(self.measure(rate, block, ["case1", "case2"]), (-23.0, -33.0)):
                for key in ("lufsM", "lufsST", "lufsI", "maxMomentary", "maxShortTerm"):
                    self.assertAlmostEqual(line[key], level, delta=TOLERANCE, msg=key)
                self.assertAlmostEqual(line["plr"], 0.0, delta=TOLERANCE, msg="a sine's peak over its loudness")

    def test_case_10_maximum_short_term_at_every_offset(self):
        for rate, block in self.runs():
            lines = self.measure(rate, block, [f"case10-{i:02}" for i in range(20)])
            self.assertEqual(len(lines), 20)
            for i, line in enumerate(lines):
                self.assertAlmostEqual(line["maxShortTerm"], -23.0, delta=TOLERANCE, msg=f"offset {i}")

    def test_case_12_momentary_holds_still_after_one_second(self):
        for rate, block in self.runs():
            logged = [l for l in self.measure(rate, block, ["case12"], log=True) if "t" in l and l["t"] >= 1.0]
            self.assertEqual(len(logged), 91)
            for line in logged:
                self.assertAlmostEqual(line["lufsM"], -23.0, delta=TOLERANCE, msg=f"at {line['t']} s")

    def test_case_13_maximum_momentary_at_every_offset(self):
        for rate, block in self.runs():
            lines = self.measure(rate, block, [f"case13-{i:02}" for i in range(20)])
            self.assertEqual(len(lines), 20)
            for i, line in enumerate(lines):
                self.assertAlmostEqual(line["maxMomentary"], -23.0, delta=TOLERANCE, msg=f"offset {i}")

    def test_case_14_maximum_momentary_climbs_one_step_per_segment(self):
        for rate, block in self.runs():
            logged = {round(l["t"] * 10): l for l in self.measure(rate, block, ["case14"], log=True) if "t" in l}
            for i in range(20):
                self.assertAlmostEqual(logged[8 * (i + 1)]["maxMomentary"], -38.0 + i, delta=TOLERANCE, msg=f"segment {i}")


if __name__ == "__main__":
    unittest.main()
