"""halvorine-measure --report: pages that open offline with every verdict, CSV and JSON that agree with the records, names that never overwrite."""

import csv
import json
import math
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
OPEN_PAGES = Path(__file__).resolve().with_name("open_report_pages.mjs")
RATE = 48000
CSV_HEADER = ["t", "lufsM", "lufsST", "lufsI", "truePeak"]


def write_float_wav(path, samples, rate=RATE):
    data = struct.pack(f"<{len(samples)}f", *samples)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, 1, rate,
                         rate * 4, 4, 32, b"data", len(data))
    Path(path).write_bytes(header + data)


def tone(seconds, dbfs, freq=997.0):
    amplitude = 10 ** (dbfs / 20)
    return [amplitude * math.sin(2 * math.pi * freq * n / RATE) for n in range(int(seconds * RATE))]


def run(*args):
    return subprocess.run([TOOL, "-q", *map(str, args)], capture_output=True, timeout=300)


def records(result):
    return {r.get("file", "album"): r for r in map(json.loads, result.stdout.decode().splitlines())}


def open_pages(*pages):
    result = subprocess.run(["node", OPEN_PAGES, *map(str, pages)], capture_output=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return json.loads(result.stdout)


def rows(path):
    with open(path, newline="") as f:
        table = list(csv.reader(f))
    return table[0], table[1:]


class Reports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.root = Path(cls.dir.name)
        cls.inputs = cls.root / "episodes"
        cls.inputs.mkdir()
        # A tone on the EBU target, silence, and a tone far too loud; the
        # lengths are not whole tenths, so the last partial block is no point.
        write_float_wav(cls.inputs / "a tone.wav", tone(3.05, -20.0))
        write_float_wav(cls.inputs / "b silence.wav", [0.0] * (2 * RATE))
        write_float_wav(cls.inputs / 'c "loud" <one>.wav', tone(2.5, -0.5))
        cls.folder = cls.root / "qc"
        cls.result = run("-j", 2, "--album", "--target", "ebu-r128", "--report", cls.folder, cls.inputs)
        cls.records = records(cls.result)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_every_page_opens_offline_and_shows_its_verdict(self):
        self.assertEqual(self.result.returncode, 3, self.result.stderr)
        expected = {"a tone": "Pass", "b silence": "Fail: no loudness", "c loud one": "Fail: too loud, true peak over",
                    "album": "Fail: too loud, true peak over"}
        self.assertEqual(sorted(p.name for p in self.folder.glob("*.html")),
                         sorted([f"{name}.html" for name in expected] + ["index.html"]))

        seen = open_pages(*sorted(self.folder.glob("*.html")))
        for page, found in seen.items():
            self.assertEqual((found["errors"], found["failed"], found["remote"]), ([], [], []), page)
        index = seen[str(self.folder / "index.html")]["text"]
        self.assertIn("ebu-r128", index)
        for name, verdict in expected.items():
            self.assertIn(verdict, seen[str(self.folder / f"{name}.html")]["text"], name)
        for file, record in self.records.items():
            line = next((l for l in index.splitlines() if l.startswith(file if file != "album" else "Album of 3 files")), "")
            self.assertIn("Pass" if record["verdict"] == "pass" else "Fail: " + record["why"], line, file)

    def test_csv_has_a_row_per_point_ending_on_the_records_integrated_loudness(self):
        for name, file, points in (("a tone", "a tone.wav", 30), ("b silence", "b silence.wav", 20), ("c loud one", 'c "loud" <one>.wav', 25)):
            record = self.records[str(self.inputs / file)]
            header, table = rows(self.folder / f"{name}.csv")
            self.assertEqual(header, CSV_HEADER)
            self.assertEqual([row[0] for row in table], [f"{n / 10:.1f}" for n in range(1, points + 1)], name)
            self.assertTrue(all(math.isfinite(float(cell)) for row in table for cell in row), name)
            self.assertAlmostEqual(float(table[-1][3]), record["lufsI"], delta=0.005 + 1e-9, msg=name)

            summary = json.loads((self.folder / f"{name}.json").read_text())
            for key in ("lufsI", "lra", "maxMomentary", "maxShortTerm", "maxTruePeak", "plr", "seconds", "sampleRate",
                        "target", "verdict", "why", "targetOffset", "truePeakMargin"):
                self.assertEqual(summary[key], record[key], f"{name}: {key}")
            self.assertEqual((summary["title"], summary["layout"]), (record["file"], "mono"))

        album = json.loads((self.folder / "album.json").read_text())
        self.assertEqual((album["lufsI"], album["verdict"], album["seconds"]), (self.records["album"]["lufsI"], "fail", 7.55))
        _, table = rows(self.folder / "album.csv")
        self.assertEqual([row[0] for row in table], [f"{n / 10:.1f}" for n in range(1, 76)])

    def test_reports_never_replace_files_already_there(self):
        folder = self.root / "again"
        folder.mkdir()
        (folder / "a tone.csv").write_text("kept")
        first, second = self.inputs / "a tone.wav", self.root / "a tone.wav"
        second.write_bytes(first.read_bytes())

        self.assertEqual(run("--report", folder, first, second).returncode, 0)
        self.assertEqual(run("--report", folder, first).returncode, 0)
        self.assertEqual((folder / "a tone.csv").read_text(), "kept")
        self.assertEqual(sorted(p.name for p in folder.iterdir()),
                         sorted(["a tone.csv"] + [f"a tone-{n}.{ext}" for n in (2, 3, 4) for ext in ("csv", "json", "html")]
                                + ["index.html", "index-2.html"]))
        self.assertIn("No target", (folder / "index-2.html").read_text())
        self.assertIn('href="a%20tone-4.html"', (folder / "index-2.html").read_text())

    def test_a_file_that_cannot_be_read_is_listed_in_the_index(self):
        folder = self.root / "broken"
        bad = self.root / "bad.wav"
        bad.write_bytes(b"RIFF0000WAVEjunk")
        self.assertEqual(run("--report", folder, bad, self.inputs / "a tone.wav").returncode, 1)
        self.assertIn("Could not be read", (folder / "index.html").read_text())
        self.assertTrue((folder / "a tone.html").exists())


if __name__ == "__main__":
    unittest.main()
