"""Feeds halvorine-measure mutated audio files and checks that it never
crashes or hangs, and that every failure is a clear message.

Short files in each format the tool reads (WAV, AIFF, FLAC, Ogg Vorbis, MP3)
are written by ffmpeg, then mutated with a fixed seed: bytes overwritten in the
header or the data, size fields set to 0 or 0xFFFFFFFF, the file cut short.
"""

import json
import math
import random
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
FFMPEG = "/usr/bin/ffmpeg"
FORMATS = {"wav": ["-c:a", "pcm_s16le"], "aiff": [], "flac": [], "ogg": ["-c:a", "libvorbis"], "mp3": ["-c:a", "libmp3lame"]}
MUTANTS_PER_FORMAT = 30
TIMEOUT_SECONDS = 60


def mutate(data: bytes, rng: random.Random) -> bytes:
    out = bytearray(data)
    kind = rng.randrange(5)
    if kind == 0:  # a few bytes of the header
        for _ in range(rng.randint(1, 4)):
            out[rng.randrange(min(len(out), 96))] = rng.randrange(256)
    elif kind == 1:  # a size or length field: 0 or all ones, anywhere in the header
        at = rng.randrange(min(len(out), 96) - 4)
        out[at:at + 4] = rng.choice([b"\x00\x00\x00\x00", b"\xff\xff\xff\xff"])
    elif kind == 2:  # bytes anywhere
        for _ in range(rng.randint(1, 32)):
            out[rng.randrange(len(out))] = rng.randrange(256)
    elif kind == 3:  # cut short
        del out[rng.randrange(1, len(out)):]
    else:  # a run of garbage in the data
        at = rng.randrange(len(out) // 4, len(out))
        out[at:at + 256] = bytes(rng.randrange(256) for _ in range(min(256, len(out) - at)))
    return bytes(out)


class MutatedFiles(unittest.TestCase):
    def test_no_crash_no_hang_and_a_clear_message(self):
        rng = random.Random(20261213)
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            for ext, codec in FORMATS.items():
                source = root / f"source.{ext}"
                subprocess.run([FFMPEG, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "sine=frequency=997:sample_rate=44100:duration=1.5", "-ac", "2", *codec, str(source)],
                               check=True, timeout=120)
                original = source.read_bytes()
                for n in range(MUTANTS_PER_FORMAT):
                    path = root / f"mutant-{n}.{ext}"
                    path.write_bytes(mutate(original, rng))
                    with self.subTest(f"{ext} #{n}"):
                        try:
                            result = subprocess.run([TOOL, str(path)], capture_output=True, text=True,
                                                    timeout=TIMEOUT_SECONDS)
                        except subprocess.TimeoutExpired:
                            self.fail(f"no answer within {TIMEOUT_SECONDS} s")
                        self.assertIn(result.returncode, (0, 1), result.stderr[-2000:])
                        if result.returncode == 1:
                            self.assertRegex(result.stderr, r"halvorine-measure: cannot read .*: \S")
                        else:
                            line = json.loads(result.stdout.splitlines()[-1])
                            self.assertTrue(all(math.isfinite(v) for v in line.values() if isinstance(v, float)))


if __name__ == "__main__":
    unittest.main()
