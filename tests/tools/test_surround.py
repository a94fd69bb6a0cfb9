"""halvorine-measure on files of more than two channels: layouts from WAV channel masks, from FLAC's
own order and from the number of channels, --layout, --dual-mono, and the limit of eight channels.

Levels are checked against EBU Tech 3341's five-channel case and against the loudness the weighted
channel sum gives; ffmpeg's ebur128 filter, which weights the surround channels too, measures
programme-like surround files beside the tool.
"""

import array
import json
import math
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
RATE = 48000
SILENT = None
# The weights of the loudness's channel sum, by speaker.
WEIGHTS = {"L": 1.0, "R": 1.0, "C": 1.0, "LFE": 0.0, "Ls": 1.41, "Rs": 1.41, "Lrs": 1.41, "Rrs": 1.41, "Lss": 1.41, "Rss": 1.41, "Cs": 1.41}
FIVE_CHANNEL_CASE = {"L": -28.0, "R": -28.0, "C": -24.0, "Ls": -30.0, "Rs": -30.0, "LFE": SILENT}
MASK_51, MASK_50, MASK_51_SIDE, MASK_71 = 0x3F, 0x37, 0x60F, 0x63F


def run(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=300)


def tone(dbfs, seconds):
    """A 1 kHz tone: at 48 kHz one period is 48 samples, repeated."""
    if dbfs is SILENT:
        return array.array("f", bytes(4 * int(seconds * RATE)))
    period = array.array("f", (10 ** (dbfs / 20) * math.sin(2 * math.pi * n / 48) for n in range(48)))
    return period * int(seconds * 1000)


def write_wav(path, channels, mask=None):
    """32-bit float; WAVE_FORMAT_EXTENSIBLE with the channel mask when one is given."""
    frames = len(channels[0])
    interleaved = array.array("f", bytes(4 * frames * len(channels)))
    for c, samples in enumerate(channels):
        interleaved[c::len(channels)] = samples
    data = interleaved.tobytes()
    count, width = len(channels), 4
    fmt = struct.pack("<HHIIHH", 3 if mask is None else 0xFFFE, count, RATE, RATE * count * width, count * width, 32)
    if mask is not None:
        float_guid = struct.pack("<IHH8s", 3, 0x0000, 0x0010, bytes([0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71]))
        fmt += struct.pack("<HHI", 22, 32, mask) + float_guid
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def weighted_sum_loudness(levels):
    """Two -23 dBFS tones read -23 LUFS (Tech 3341 case 1); each channel adds its weight times its power."""
    total = sum(WEIGHTS[s] * 10 ** ((dbfs + 23) / 10) for s, dbfs in levels.items() if dbfs is not SILENT)
    return -23 + 10 * math.log10(total / 2)


def tones(speakers, levels, seconds=20.0):
    return [tone(levels.get(s), seconds) for s in speakers]


def measured(*args):
    result = run(*args)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout.splitlines()[-1])


def ffmpeg_integrated(path):
    result = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-i", str(path), "-af", "ebur128", "-f", "null", "-"],
                            capture_output=True, text=True, timeout=300)
    return float(re.findall(r"I:\s+(-?[\d.]+) LUFS", result.stderr)[-1])


class Surround(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.root = Path(cls.dir.name)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_five_channel_case_in_every_form(self):
        five = ["L", "R", "C", "Ls", "Rs"]
        six = ["L", "R", "C", "LFE", "Ls", "Rs"]
        side = ["L", "R", "C", "LFE", "Lss", "Rss"]
        cases = [
            # name, speakers in the file's order, mask (None: a plain WAV), the layout reported
            ("5.0, plain", five, None, "5.0"),
            ("5.0, with its mask", five, MASK_50, "5.0"),
            ("5.1, plain", six, None, "5.1"),
            ("5.1, with its mask", six, MASK_51, "5.1"),
            ("5.1 with the side pair, with its mask", side, MASK_51_SIDE, "5.1"),
        ]
        levels = dict(FIVE_CHANNEL_CASE, Lss=-30.0, Rss=-30.0)
        for name, speakers, mask, layout in cases:
            with self.subTest(name):
                path = self.root / "five.wav"
                write_wav(path, tones(speakers, levels), mask)
                line = measured(path)
                self.assertEqual(line["layout"], layout)
                self.assertEqual(line["channels"], len(speakers))
                self.assertAlmostEqual(line["lufsI"], -23.0, delta=0.1)
                self.assertAlmostEqual(line["lufsM"], -23.0, delta=0.1)

    def test_flac_keeps_its_own_order_and_the_lfe_does_not_count(self):
        wav, flac = self.root / "loud-lfe.wav", self.root / "loud-lfe.flac"
        write_wav(wav, tones(["L", "R", "C", "LFE", "Ls", "Rs"], dict(FIVE_CHANNEL_CASE, LFE=-1.0), 5.0), MASK_51)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav, "-sample_fmt", "s32", flac], check=True, timeout=120)
        for path in (wav, flac):
            with self.subTest(path.suffix):
                line = measured(path)
                self.assertEqual(line["layout"], "5.1")
                self.assertAlmostEqual(line["lufsI"], -23.0, delta=0.1)
                self.assertAlmostEqual(line["maxTruePeak"], -1.0, delta=0.05, msg="the LFE's peak counts")

    def test_channel_orders_other_formats_state(self):
        # One channel holds the tone; where it is taken to play decides its weight.
        loud_surround = self.root / "surround-only.wav"
        write_wav(loud_surround, tones(["L", "R", "C", "LFE", "Ls", "Rs"], {"Ls": -20.0}, 5.0), MASK_51)
        third = self.root / "third-only.wav"
        write_wav(third, tones(["L", "R", "C", "Cs"], {"C": -20.0}, 5.0), 0x33)
        surround, front = weighted_sum_loudness({"Ls": -20.0}), weighted_sum_loudness({"C": -20.0})
        cases = [
            # name, source, ffmpeg's options, the layout reported, loudness, tolerance
            ("Ogg Vorbis: the centre second, the LFE last", loud_surround, ["-c:a", "libvorbis"], "ogg", "L,C,R,Ls,Rs,LFE", surround, 0.15),
            ("FLAC of four channels: its own order", third, ["-sample_fmt", "s32"], "flac", "L,R,Ls,Rs", surround, 0.02),
            ("FLAC with a channel mask comment", third, ["-sample_fmt", "s32", "-metadata", "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x107"], "flac",
             "L,R,C,Cs", front, 0.02),
        ]
        for name, source, options, suffix, layout, loudness, tolerance in cases:
            with self.subTest(name):
                path = self.root / f"converted.{suffix}"
                subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, *options, path], check=True, timeout=120)
                line = measured(path)
                self.assertEqual(line["layout"], layout)
                self.assertAlmostEqual(line["lufsI"], loudness, delta=tolerance)

    def test_seven_one_reads_the_weighted_sum(self):
        levels = dict(FIVE_CHANNEL_CASE, Lrs=-30.0, Rrs=-30.0, Lss=-30.0, Rss=-30.0)
        levels.pop("Ls"), levels.pop("Rs")
        path = self.root / "seven.wav"
        write_wav(path, tones(["L", "R", "C", "LFE", "Lrs", "Rrs", "Lss", "Rss"], levels), MASK_71)
        line = measured(path)
        self.assertEqual(line["layout"], "7.1")
        self.assertAlmostEqual(line["lufsI"], weighted_sum_loudness(levels), delta=0.02)

    def test_agrees_with_ffmpeg_on_programme_like_surround(self):
        rng = random.Random(5)
        seconds = 30
        envelope = [10 ** ((-26 + 10 * math.sin(2 * math.pi * n / 4800 / 9) - 12 * (n % 9600) / 9600) / 20)
                    for n in range(0, seconds * RATE, 480)]

        def programme(level, low=False):
            out = array.array("f", bytes(4 * seconds * RATE))
            for n in range(seconds * RATE):
                value = math.sin(2 * math.pi * 45 * n / RATE) if low else rng.gauss(0, 0.5)
                out[n] = 10 ** (level / 20) * envelope[n // 480] * value
            return out

        front = [programme(0), programme(-2), programme(1)]
        for name, mask, rest in [("5.1", MASK_51, [programme(6, low=True), programme(-4), programme(-5)]),
                                 ("7.1", MASK_71, [programme(6, low=True), programme(-4), programme(-5), programme(-6), programme(-3)])]:
            with self.subTest(name):
                path = self.root / f"programme-{name}.wav"
                write_wav(path, front + rest, mask)
                line = measured(path)
                self.assertEqual(line["layout"], name)
                self.assertAlmostEqual(line["lufsI"], ffmpeg_integrated(path), delta=0.1)

    def test_peaks_of_every_channel_reach_the_maxima(self):
        channels = tones(["L", "R", "C", "LFE", "Ls", "Rs"], {"L": -30.0, "R": -30.0}, 2.0)
        channels[5][RATE] = 0.5
        path = self.root / "click.wav"
        write_wav(path, channels)
        line = measured(path)
        self.assertAlmostEqual(line["maxSamplePeak"], -6.02, delta=0.01)
        self.assertGreaterEqual(line["maxTruePeak"], -6.03)
        self.assertLess(line["tpL"], -29.0)

    def test_layout_given_or_asked_for(self):
        three = self.root / "three.wav"
        write_wav(three, tones(["L", "R", "C"], {"L": -20.0, "R": -20.0, "C": -20.0}, 2.0))
        asked = run(three)
        self.assertEqual(asked.returncode, 1)
        self.assertEqual(asked.stdout, "")
        self.assertIn(str(three), asked.stderr)
        self.assertIn("--layout", asked.stderr)

        line = measured("--layout", "L,R,C", three)
        self.assertEqual(line["layout"], "L,R,C")
        self.assertAlmostEqual(line["lufsI"], -20.0 + 10 * math.log10(1.5), delta=0.05)

        six = self.root / "six.wav"
        write_wav(six, tones(["L", "R", "C", "LFE", "Ls", "Rs"], FIVE_CHANNEL_CASE, 2.0))
        for layout in ("7.1", "5.0", "L,R,C"):
            with self.subTest(f"--layout {layout} on six channels"):
                result = run("--layout", layout, six)
                self.assertEqual(result.returncode, 1)
                self.assertIn(str(six), result.stderr)
                self.assertIn("6 channels", result.stderr)
                self.assertIn(layout, result.stderr)
        for bad in ("6.1", "L,R,X", "Ls,Rs", "L,L,R"):
            with self.subTest(f"--layout {bad}"):
                result = run("--layout", bad, six)
                self.assertEqual(result.returncode, 2)
                self.assertIn("--layout", result.stderr)

    def test_dual_mono_reads_3_01_lu_louder(self):
        mono, stereo = self.root / "mono.wav", self.root / "stereo.wav"
        write_wav(mono, [tone(-20.0, 3.0)])
        write_wav(stereo, [tone(-20.0, 3.0), tone(-26.0, 3.0)])
        alone, dual = measured(mono), measured("--dual-mono", mono)
        self.assertEqual((alone["layout"], dual["layout"]), ("mono", "dual mono"))
        self.assertAlmostEqual(dual["lufsI"] - alone["lufsI"], 3.01, delta=0.01)
        self.assertAlmostEqual(dual["maxShortTerm"] - alone["maxShortTerm"], 3.01, delta=0.01)
        self.assertEqual(dual["maxTruePeak"], alone["maxTruePeak"])
        self.assertEqual(measured("--dual-mono", stereo), measured(stereo), "only mono files are doubled")

    def test_surround_album_merges_exactly(self):
        files = []
        for n, level in enumerate((-20.0, -26.0)):
            path = self.root / f"track{n}.wav"
            write_wav(path, tones(["L", "R", "C", "LFE", "Ls", "Rs"], {s: level for s in ("L", "R", "C", "Ls", "Rs")}, 4.0 + n))
            files.append(path)
        album = run("--album", *files)
        self.assertEqual(album.returncode, 0, album.stderr)
        summaries = []
        for n, path in enumerate(files):
            summary = self.root / f"summary{n}.jsonl"
            self.assertEqual(run("--summary", summary, path).returncode, 0)
            summaries.append(summary)
        merged = run("--merge", *summaries)
        self.assertEqual(merged.stdout, album.stdout.splitlines(True)[-1])


if __name__ == "__main__":
    unittest.main()
