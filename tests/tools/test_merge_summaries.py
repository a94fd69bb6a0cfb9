"""halvorine-measure --merge on summaries that no measurement writes.

A summary line is crafted from a genuine one with one value replaced; each
must be refused with the file and the line named and exit status 1 (an
unreadable input), and nothing that is not valid JSON may reach the output.
"""

import json
import math
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "halvorine-measure"
RATE = 48000


def run(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=120)


def strict_json(text):
    def refuse(constant):
        raise ValueError(f"{constant} is not JSON")
    return json.loads(text, parse_constant=refuse)


def set_key(key, value):
    def change(summary):
        summary[key] = value
    return change


def set_bin(histogram, index, field, value):
    def change(summary):
        summary[histogram][index][field] = value
    return change


def drop_key(key):
    def change(summary):
        del summary[key]
    return change


def scaled_bin(summary, histogram, count):
    """The line's first bin with its count, and its energy to match."""
    index, genuine_count, energy = summary[histogram][0]
    return [index, count, energy / genuine_count * count]


def counts_past_int64(summary):
    # Eleven bins of 9e17: each fits, together they pass 2^63.
    summary["integratedBins"] = [scaled_bin(summary, "integratedBins", 9 * 10 ** 17)] * 11


def energies_near_the_largest_double(summary):
    for entry in summary["integratedBins"][:2]:
        entry[2] = 1.7e308


class MergeSummaries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.root = Path(cls.dir.name)
        # A swelling tone, so that its gating blocks fill several bins.
        samples = [(0.05 + 0.05 * n / RATE) * math.sin(2 * math.pi * 997 * n / RATE) for n in range(4 * RATE)]
        data = struct.pack(f"<{len(samples)}f", *samples)
        header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, 1, RATE,
                             RATE * 4, 4, 32, b"data", len(data))
        wav = cls.root / "tone.wav"
        wav.write_bytes(header + data)
        summary = cls.root / "genuine.jsonl"
        result = run("--summary", summary, wav)
        assert result.returncode == 0, result.stderr
        cls.line = summary.read_text().strip()
        cls.genuine = strict_json(cls.line)
        assert len(cls.genuine["integratedBins"]) >= 2, cls.line

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_genuine_summaries_merge(self):
        path = self.root / "twice.jsonl"
        path.write_text(self.line + "\n\n" + self.line + "\n")
        result = run("--merge", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(strict_json(result.stdout)["album"], 2)

    def test_refuses_lines_no_measurement_writes(self):
        cases = [
            # name, change to the genuine line (or a raw line), what the message says
            ("energies near the largest double", energies_near_the_largest_double, "energy out of its bin's range"),
            ("an energy off its bin", set_bin("integratedBins", 0, 2, 1e-3), "energy out of its bin's range"),
            ("a negative energy", set_bin("rangeBins", 0, 2, -1.0), "energy out of its bin's range"),
            ("counts that pass 2^63 together", counts_past_int64, "count out of range"),
            ("a count of 1e300", set_bin("integratedBins", 0, 1, 1e300), "count out of range"),
            ("a count of 0", set_bin("rangeBins", 0, 1, 0), "count out of range"),
            ("a bin index of 1e300", set_bin("integratedBins", 0, 0, 1e300), "bin index out of range"),
            ("a bin index past the top", set_bin("rangeBins", 0, 0, 750), "bin index out of range"),
            ("a fractional bin index", set_bin("rangeBins", 0, 0, 1.5), "bin index out of range"),
            ("a count of twenty digits", '{"schemaVersion":2,"integratedBins":[[1, 99999999999999999999,1e-7]]}', "more digits"),
            ("a bin index of nineteen digits", '{"summaryOf":"9999999999999999999","rangeBins":[[-9223372036854775809,1,1]]}', "more digits"),
            ("a true peak of 1e300", set_key("maxTruePeak", 1e300), "maxTruePeak is out of range"),
            ("a momentary maximum of -1e300", set_key("maxMomentary", -1e300), "maxMomentary is out of range"),
            ("a length of 1e300", set_key("seconds", 1e300), "length out of range"),
            ("a peak that is text", set_key("maxSamplePeak", "-3"), "maxSamplePeak is out of range"),
            ("an older schema version", set_key("schemaVersion", 1), "schema version 1; this tool merges versions 2 to 3"),
            ("a newer schema version", set_key("schemaVersion", 4), "schema version 4; this tool merges versions 2 to 3"),
            ("a version that is text", set_key("schemaVersion", "2"), "has no schemaVersion"),
            ("no version", drop_key("schemaVersion"), "has no schemaVersion"),
            ("not an object", "[1,2,3]", "is not a file's summary"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                if isinstance(change, str):
                    line = change
                else:
                    summary = json.loads(self.line)
                    change(summary)
                    line = json.dumps(summary)
                path = self.root / "crafted.jsonl"
                path.write_text(self.line + "\n" + line + "\n")
                result = run("--merge", path)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertIn(f"{path}: line 2 ", result.stderr)
                self.assertIn(message, result.stderr)

    def test_merges_summaries_of_the_previous_version_alike(self):
        # Version 3 added the records' layout; a summary line holds the same as in version 2.
        summary = json.loads(self.line)
        summary["schemaVersion"] = 2
        older, current = self.root / "older.jsonl", self.root / "current.jsonl"
        older.write_text(json.dumps(summary) + "\n")
        current.write_text(self.line + "\n")
        merged = run("--merge", older)
        self.assertEqual(merged.returncode, 0, merged.stderr)
        self.assertEqual(merged.stdout, run("--merge", current).stdout)

    def test_counts_that_overflow_only_pooled(self):
        summary = json.loads(self.line)
        summary["rangeBins"] = [scaled_bin(summary, "rangeBins", 9 * 10 ** 17)]
        first, many = self.root / "first.jsonl", self.root / "many.jsonl"
        first.write_text(json.dumps(summary) + "\n")
        many.write_text((json.dumps(summary) + "\n") * 10)
        self.assertEqual(run("--merge", many).returncode, 0)
        result = run("--merge", first, many)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(result.stdout, "")
        self.assertIn(f"{many}: line 10 brings the count of gating blocks past what can be added up", result.stderr)

if __name__ == "__main__":
    unittest.main()
