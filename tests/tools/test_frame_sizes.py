"""halvorine-measure on WAV and AIFF files whose headers declare frames it
cannot step through or does not measure: more channels than 7.1 (up to
thousands), samples of no bytes or of a thousand bits. Each must be refused
at once with a message that says why, alone and inside a folder measured
side by side, while usable layouts at the edge are still measured.
"""

import json
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
TIMEOUT_SECONDS = 30
RATE = 48000


def wav(channels, bits, frames):
    frame = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, RATE, RATE * frame, frame & 0xFFFF, bits)
    data = bytes([0x40]) * (frame * frames)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def aiff(channels, bits, frames):
    frame = channels * bits // 8
    # 48000 as an 80-bit extended float: exponent 15, mantissa 48000 shifted to the top.
    rate = struct.pack(">HQ", 16383 + 15, RATE << (63 - 15))
    comm = struct.pack(">hIh", channels, frames, bits) + rate
    data = bytes([0x40]) * (frame * frames)
    ssnd = struct.pack(">II", 0, 0) + data
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def measure(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=TIMEOUT_SECONDS)


class FrameSizes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.root = Path(cls.dir.name)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def write(self, name, data):
        path = self.root / name
        path.write_bytes(data)
        return path

    def test_refuses_frames_it_cannot_read(self):
        cases = [
            # name, file, what the message names
            ("WAV of 4095 channels", "wide.wav", wav(4095, 16, 4), "4095 channels"),
            ("AIFF of 4095 channels", "wide.aiff", aiff(4095, 16, 4), "4095 channels"),
            ("WAV of 9 channels", "9.wav", wav(9, 16, 4800), "9 channels"),
            ("AIFF of 9 channels", "9.aiff", aiff(9, 16, 4800), "9 channels"),
            ("AIFF of 1000-bit samples", "deep.aiff", aiff(8, 1000, 4), "1000 bits"),
            ("AIFF of 0-bit samples", "empty.aiff", aiff(2, 0, 4), "0 bits"),
            ("AIFF of 4-bit samples", "narrow.aiff", aiff(1, 4, 4), "4 bits"),
        ]
        for name, file, data, named in cases:
            with self.subTest(name):
                result = measure(self.write(file, data))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertIn(named, result.stderr)
                self.assertIn("can be measured", result.stderr)

    def test_measures_the_widest_layouts_it_accepts(self):
        for name, file, data in [("WAV of 8 channels of 32-bit samples", "8.wav", wav(8, 32, 4800)),
                                 ("AIFF of 8 channels", "8.aiff", aiff(8, 16, 4800))]:
            with self.subTest(name):
                result = measure(self.write(file, data))
                self.assertEqual(result.returncode, 0, result.stderr)
                line = json.loads(result.stdout)
                self.assertEqual(line["channels"], 8)
                self.assertEqual(line["layout"], "7.1")
                self.assertAlmostEqual(line["seconds"], 0.1)
                self.assertEqual(result.stderr, "")

    def test_a_refused_file_does_not_hold_up_a_folder(self):
        folder = self.root / "folder"
        folder.mkdir()
        (folder / "a.wav").write_bytes(wav(2, 16, RATE))
        (folder / "b.wav").write_bytes(wav(4095, 16, 4))
        (folder / "c.aiff").write_bytes(aiff(2, 16, RATE))
        result = measure("-j", 2, folder)
        self.assertEqual(result.returncode, 1, result.stderr)
        measured = [json.loads(line)["file"] for line in result.stdout.splitlines()]
        self.assertEqual([Path(f).name for f in measured], ["a.wav", "c.aiff"])
        self.assertIn("b.wav", result.stderr)
        self.assertIn("4095 channels", result.stderr)


if __name__ == "__main__":
    unittest.main()
