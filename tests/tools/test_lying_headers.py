"""halvorine-measure on files whose header does not match the audio they hold.

The files are written by ffmpeg, as a user would make them (to a pipe, or cut
short), or patched from an honest file where a tool writes the other streaming
convention. Each must be measured for the audio really in it, with a note on
standard error saying that the header disagreed.
"""

import json
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
FFMPEG = "/usr/bin/ffmpeg"
SECONDS = 6.0


def ffmpeg(*args, stdout=None):
    subprocess.run([FFMPEG, "-nostdin", "-loglevel", "error", "-y", *args], check=True, stdout=stdout, timeout=120)


def tone(args_out, seconds=SECONDS):
    """A 997 Hz stereo tone, 48 kHz."""
    return ["-f", "lavfi", "-i", f"sine=frequency=997:sample_rate=48000:duration={seconds}",
            "-ac", "2", *args_out]


def run(path):
    result = subprocess.run([TOOL, str(path)], capture_output=True, text=True, timeout=120)
    line = json.loads(result.stdout.splitlines()[-1]) if result.returncode == 0 else None
    return result, line


def patch_wav_data_size(wav: bytes, size: int) -> bytes:
    at = wav.index(b"data") + 4
    return wav[:at] + struct.pack("<I", size) + wav[at + 4:]


class LyingHeaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.root = Path(cls.dir.name)
        cls.honest = cls.root / "honest.wav"
        ffmpeg(*tone(["-c:a", "pcm_s16le", str(cls.honest)]))
        cls.flac = cls.root / "honest.flac"
        ffmpeg(*tone([str(cls.flac)]))
        cls.reference = run(cls.honest)[1]

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def file(self, name, data):
        path = self.root / name
        path.write_bytes(data)
        return path

    def piped(self, name, args):
        path = self.root / name
        with open(path, "wb") as out:
            ffmpeg(*tone(args + ["-"]), stdout=out)
        return path

    def test_measures_the_audio_really_there(self):
        honest = self.honest.read_bytes()
        flac = self.flac.read_bytes()
        aiff = self.root / "written.aiff"
        ffmpeg(*tone([str(aiff)]))
        cases = [
            # name, file, seconds held, whether the header disagreed
            ("honest WAV", self.honest, SECONDS, False),
            ("WAV streamed to a pipe (sizes 0xFFFFFFFF)", self.piped("piped.wav", ["-f", "wav"]), SECONDS, True),
            ("WAV declaring a data size of 0", self.file("zero.wav", patch_wav_data_size(honest, 0)), SECONDS, True),
            ("WAV cut short", self.file("cut.wav", honest[: 44 + 48000 * 4 * 2]), 2.0, True),
            ("WAV with a chunk after its audio", self.file("tail.wav", honest + b"LIST\x04\x00\x00\x00abcd"), SECONDS, False),
            ("AIFF streamed to a pipe (sizes 0)", self.piped("piped.aiff", ["-f", "aiff"]), SECONDS, True),
            ("AIFF cut short", self.file("cut.aiff", aiff.read_bytes()[: 54 + 48000 * 4 * 2]), 2.0, True),
            ("WAV declaring sizes of 0", self.file("zeros.wav", patch_wav_data_size(honest[:4] + bytes(4) + honest[8:], 0)), SECONDS, True),
            ("honest FLAC", self.flac, SECONDS, False),
            ("FLAC cut short", self.file("cut.flac", flac[: len(flac) // 3]), None, True),
        ]
        for name, path, seconds, disagreed in cases:
            with self.subTest(name):
                result, line = run(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                if seconds is not None:
                    self.assertAlmostEqual(line["seconds"], seconds, places=3)
                else:
                    self.assertLess(line["seconds"], 0.8 * SECONDS)
                    self.assertGreater(line["seconds"], 0.2 * SECONDS)
                self.assertEqual("header" in result.stderr, disagreed, result.stderr)
                # The tone runs to the end of what is measured: no silence was added.
                self.assertAlmostEqual(line["lufsST"], self.reference["lufsST"], delta=0.05)

    def test_reads_a_stream_from_a_pipe_to_its_end(self):
        source = subprocess.Popen([FFMPEG, "-nostdin", "-loglevel", "error", *tone(["-f", "wav", "-"])],
                                  stdout=subprocess.PIPE)
        result = subprocess.run([TOOL, "/dev/stdin"], stdin=source.stdout, capture_output=True, text=True, timeout=120)
        source.stdout.close()
        self.assertEqual(source.wait(timeout=60), 0)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = json.loads(result.stdout)
        self.assertAlmostEqual(line["seconds"], SECONDS, places=3)
        self.assertAlmostEqual(line["lufsI"], self.reference["lufsI"], delta=0.01)
        self.assertIn("header declares", result.stderr)

    def test_refuses_a_rate_the_meters_do_not_run_at(self):
        low = self.root / "low.wav"
        ffmpeg("-f", "lavfi", "-i", "sine=frequency=500:sample_rate=4000:duration=1", str(low))
        result, _ = run(low)
        self.assertEqual(result.returncode, 1)
        self.assertIn("sample rate of 4000 Hz", result.stderr)


if __name__ == "__main__":
    unittest.main()
