"""halvorine-measure over many files: order with -j, formats, album pooling, summaries, targets, exit statuses."""

import csv
import io
import json
import math
import os
import pty
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
README = Path(__file__).resolve().parents[2] / "README.md"
RATE = 48000


def write_float_wav(path, samples, channels=1, rate=RATE):
    """32-bit float WAV, so that scaled signals stay exactly scaled."""
    data = struct.pack(f"<{len(samples)}f", *samples)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, channels, rate,
                         rate * channels * 4, channels * 4, 32, b"data", len(data))
    Path(path).write_bytes(header + data)


def tone(seconds, dbfs, freq=997.0):
    amplitude = 10 ** (dbfs / 20)
    return [amplitude * math.sin(2 * math.pi * freq * n / RATE) for n in range(int(seconds * RATE))]


def noise(seconds, dbfs, seed):
    generator = random.Random(seed)
    amplitude = 10 ** (dbfs / 20) * math.sqrt(3)
    return [amplitude * generator.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def run(*args, stdin=None):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, input=stdin, timeout=300)


def records(result):
    return [json.loads(line) for line in result.stdout.decode().splitlines()]


class Batch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.root = Path(cls.dir.name)
        # Lengths from long to short, so that with several jobs the later files finish first.
        cls.files = []
        for i, (seconds, level) in enumerate([(36, -18), (24, -26), (16, -21), (8, -30), (4, -15), (12, -24)]):
            path = cls.root / "album" / f"{i:02d}.wav"
            path.parent.mkdir(exist_ok=True)
            write_float_wav(path, tone(seconds / 2, level) + noise(seconds / 2, level - 3, i))
            cls.files.append(path)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_results_come_in_input_order_whatever_the_jobs(self):
        one = run("-j", 1, *self.files)
        for jobs in (2, 4):
            many = run("-j", jobs, *self.files)
            self.assertEqual(many.returncode, 0, many.stderr)
            self.assertEqual(many.stdout, one.stdout, f"-j {jobs}")
        self.assertEqual([r["file"] for r in records(one)], [str(f) for f in self.files])

    def test_a_folder_is_walked_in_sorted_order(self):
        nested = self.root / "walk"
        (nested / "b").mkdir(parents=True, exist_ok=True)
        write_float_wav(nested / "b" / "z.WAV", tone(0.5, -20))
        write_float_wav(nested / "a.flac.txt", tone(0.5, -20))
        write_float_wav(nested / "c.wav", tone(0.5, -20))
        found = [Path(r["file"]).relative_to(nested).as_posix() for r in records(run(nested))]
        self.assertEqual(found, ["b/z.WAV", "c.wav"])

    def test_a_bad_file_among_good_ones_is_reported_and_the_rest_measured(self):
        bad = self.root / "bad.wav"
        bad.write_bytes(b"RIFF\x10\x00\x00\x00WAVEjunk")
        result = run("-j", 2, self.files[0], bad, self.files[1], self.root / "missing.wav", self.files[2])
        self.assertEqual(result.returncode, 1)
        self.assertEqual([r["file"] for r in records(result)], [str(f) for f in self.files[:3]])
        self.assertIn("bad.wav", result.stderr.decode())
        self.assertIn("missing.wav", result.stderr.decode())

    def test_csv_and_table_carry_what_json_does(self):
        json_lines = records(run("--target", "ebu-r128", *self.files[:3]))
        rows = list(csv.DictReader(io.StringIO(run("--format", "csv", "--target", "ebu-r128", *self.files[:3]).stdout.decode())))
        self.assertEqual(len(rows), 3)
        for line, row in zip(json_lines, rows):
            self.assertEqual(set(row), set(line) - {"schemaVersion"})
            for key, value in line.items():
                if isinstance(value, (int, float)) and key != "schemaVersion":
                    self.assertEqual(float(row[key]), value, key)
                elif isinstance(value, str):
                    self.assertEqual(row[key], value, key)
            self.assertEqual(line["schemaVersion"], 3)

        table = run("--format", "table", "--album", *self.files[:3]).stdout.decode().splitlines()
        self.assertEqual(len(table), 1 + 3 + 1)
        self.assertIn("Integrated", table[0])
        for line, text in zip(json_lines, table[1:]):
            self.assertIn(f"{line['lufsI']:.1f} LUFS", text)
            self.assertIn(f"{line['maxTruePeak']:.1f} dBTP", text)
            self.assertTrue(text.endswith(line["file"]))
        self.assertIn("album of 3 files", table[-1])

    def test_album_equals_the_files_joined_into_one(self):
        joined = self.root / "joined.wav"
        samples = []
        for path in self.files:
            data = path.read_bytes()[44:]
            samples += struct.unpack(f"<{len(data) // 4}f", data)
        write_float_wav(joined, samples)

        album = records(run("--album", *self.files))[-1]
        whole = records(run(joined))[0]
        self.assertEqual(album["album"], len(self.files))
        self.assertEqual(album["seconds"], whole["seconds"])
        # Only the few gating blocks and short-term windows that would span a
        # join are missing from the pooled histograms (0.02 LU here).
        self.assertAlmostEqual(album["lufsI"], whole["lufsI"], delta=0.05)
        self.assertAlmostEqual(album["lra"], whole["lra"], delta=0.1)
        for key in ("maxTruePeak", "maxSamplePeak", "maxMomentary", "maxShortTerm"):
            self.assertAlmostEqual(album[key], whole[key], delta=0.01, msg=key)
        self.assertAlmostEqual(album["plr"], album["maxTruePeak"] - album["lufsI"], places=4)

        # An album of one file is that file, to the last bit.
        single, alone = records(run("--album", self.files[0]))
        for key in ("seconds", "lufsI", "lra", "maxMomentary", "maxShortTerm", "plr", "maxSamplePeak", "maxTruePeak"):
            self.assertEqual(alone[key], single[key], key)

    def test_summaries_merged_in_halves_equal_one_run(self):
        one = records(run("--album", *self.files))[-1]
        first, second = self.root / "first.jsonl", self.root / "second.jsonl"
        self.assertEqual(run("-j", 2, "--summary", first, *self.files[:2]).returncode, 0)
        self.assertEqual(run("--summary", second, *self.files[2:]).returncode, 0)
        merged = run("--merge", first, second)
        self.assertEqual(merged.returncode, 0, merged.stderr)
        self.assertEqual(records(merged), [one])

        broken = self.root / "broken.jsonl"
        broken.write_text('{"summaryOf":"x","seconds":1,"integratedBins":[[5000,1,1.0]],"rangeBins":[]}\n')
        self.assertEqual(run("--merge", first, broken).returncode, 1)

    def test_target_verdicts_at_the_edges_of_each_tolerance(self):
        # Loudness and true peak scale exactly with gain, so each case is a
        # reference signal scaled to land on its figure. Verdicts judge the
        # values as shown, to one decimal.
        presets = {"streaming": (-14, 1, -1), "apple-music": (-16, 1, -1), "ebu-r128": (-23, 0.5, -1),
                   "atsc-a85": (-24, 2, -2), "podcast": (-16, 1, -1), "-20,-3": (-20, 1, -3)}
        reference, spike_only = self.root / "reference.wav", self.root / "spike.wav"
        spike = [0.0] * RATE
        write_float_wav(reference, tone(3, -20) + spike)
        spike[RATE // 2] = 0.5
        write_float_wav(spike_only, spike)
        loudness0, peak0 = records(run(reference))[0]["lufsI"], records(run(spike_only))[0]["maxTruePeak"]

        cases = []
        for name, (lufs, tolerance, ceiling) in presets.items():
            for offset, peak_over, verdict in [(-tolerance, -1, "pass"), (tolerance, -1, "pass"),
                                               (-tolerance - 0.1, -1, "fail"), (tolerance + 0.1, -1, "fail"),
                                               (0, 0, "pass"), (0, 0.1, "fail")]:
                path = self.root / f"case-{name}-{offset:+.1f}-{peak_over:+.1f}.wav"
                gain = 10 ** ((lufs + offset - loudness0) / 20)
                spike_gain = 10 ** ((ceiling + peak_over - peak0) / 20)
                write_float_wav(path, [gain * s for s in tone(3, -20)] + [spike_gain * s for s in spike])
                cases.append((name, path, verdict, round(offset, 1)))

        for name in presets:
            mine = [c for c in cases if c[0] == name]
            result = run("-j", 2, "--target", name, *[c[1] for c in mine])
            self.assertEqual(result.returncode, 3, name)
            for (_, path, verdict, offset), line in zip(mine, records(result)):
                self.assertEqual(line["verdict"], verdict, path.name)
                self.assertAlmostEqual(line["targetOffset"], offset, places=6)

        edge = [c for c in cases if c[0] == "ebu-r128" and c[2] == "pass"]
        self.assertEqual(run("--target", "ebu-r128", *[c[1] for c in edge]).returncode, 0)

    def test_exit_statuses(self):
        empty = self.root / "empty"
        empty.mkdir(exist_ok=True)
        good, missing = self.files[0], self.root / "missing.wav"
        for args, status in [
            ((good,), 0),
            (("--help",), 0),
            ((good, missing), 1),
            ((empty,), 1),
            (("--target", "streaming", good), 3),
            (("--target", "streaming", good, missing), 1),
            (("--bogus", good), 2),
            (("--format", "xml", good), 2),
            (("--target", "loud", good), 2),
            (("--target", "-14,abc", good), 2),
            (("-j", 0, good), 2),
            (("--block", 0, good), 2),
            (("--log", "--format", "csv", good), 2),
            (("--merge", "--summary", "x", good), 2),
            (("--merge", "--plot", "x.svg", good), 2),
            ((), 2),
        ]:
            result = run(*args)
            self.assertEqual(result.returncode, status, args)
            if status == 2:
                self.assertTrue(result.stderr.strip(), args)

    def test_plots_are_svg_a_browser_can_read(self):
        svg = "{http://www.w3.org/2000/svg}"
        album_plot, folder = self.root / "album.svg", self.root / "plots"
        loud, other = self.root / "loud.wav", self.root / "other" / "c.wav"
        other.parent.mkdir(exist_ok=True)
        write_float_wav(loud, tone(2, -0.5))
        write_float_wav(other, tone(1, -20))
        self.assertEqual(run("--album", "--target", "podcast", "--plot", album_plot, *self.files[:2], loud).returncode, 3)
        root = ElementTree.parse(album_plot).getroot()
        self.assertEqual(root.tag, svg + "svg")
        self.assertGreaterEqual(len(root.findall(svg + "polyline")), 2)
        titles = [t.text for t in root.iter(svg + "title")]
        self.assertIn("target podcast", titles)
        self.assertTrue(any(t.startswith("true peak -0.") for t in titles), "the loud file's overs are marked")
        joins = [l for l in root.findall(svg + "line") if l.get("stroke-dasharray") == "2 3"]
        self.assertEqual(len(joins), 2)

        self.assertEqual(run("--plot", folder, self.files[0], self.files[1], other).returncode, 0)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["00.svg", "01.svg", "c.svg"])
        for plot in folder.iterdir():
            self.assertEqual(ElementTree.parse(plot).getroot().tag, svg + "svg")

    def test_help_lists_every_option_with_an_example(self):
        text = run("--help").stdout.decode()
        for option in ("--jobs", "--block", "--format", "--target", "--log", "--quiet", "--album", "--summary", "--merge", "--plot", "--report", "Examples"):
            self.assertIn(option, text)

    def test_readme_lists_the_presets_the_tool_has(self):
        help_presets = re.findall(r"^\s+([a-z0-9-]+): (-?[\d.]+) LUFS ±([\d.]+) LU, true peak at most (-?[\d.]+) dBTP",
                                  run("--help").stdout.decode(), re.M)
        readme_presets = re.findall(r"^\| `([a-z0-9-]+)` \| [^|]+ \| (-?[\d.]+) LUFS \| ±([\d.]+) LU \| (-?[\d.]+) dBTP \|",
                                    README.read_text(), re.M)
        self.assertEqual(len(help_presets), 5)
        self.assertEqual(readme_presets, help_presets)

    def test_standard_input_reads_a_pipe_or_a_redirected_file(self):
        expected = records(run(self.files[1]))[0]
        expected["file"] = "-"
        self.assertEqual(records(run("-", stdin=self.files[1].read_bytes())), [expected])
        with open(self.files[1], "rb") as redirected:
            result = subprocess.run([TOOL, "-"], stdin=redirected, capture_output=True, timeout=60)
        self.assertEqual(records(result), [expected])

    def test_progress_shows_on_a_terminal_only(self):
        for args, shown in [((), True), (("--quiet",), False)]:
            leader, follower = pty.openpty()
            result = subprocess.run([TOOL, *args, *map(str, self.files[:2])], stdout=subprocess.PIPE, stderr=follower, timeout=60)
            os.close(follower)
            seen = b""
            try:
                while chunk := os.read(leader, 4096):
                    seen += chunk
            except OSError:
                pass
            os.close(leader)
            self.assertEqual(b"of 2 files" in seen, shown, args)
            self.assertEqual(len(result.stdout.splitlines()), 2)
        self.assertEqual(run(*self.files[:2]).stderr, b"")


if __name__ == "__main__":
    unittest.main()
