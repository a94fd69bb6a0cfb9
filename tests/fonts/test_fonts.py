#!/usr/bin/python3
"""Checks the page's built fonts and the script that builds them.

Canvas text cannot switch OpenType features, so the display's numbers stay
still only if the Inter file's default digits share one advance at every
weight the page may draw with; browsers take that advance from HVAR, font
instancers from gvar, and both must agree.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
from fontTools.varLib.models import normalizeValue, piecewiseLinearMap
from fontTools.varLib.varStore import VarStoreInstancer

DIGITS = "0123456789"
WEIGHTS = range(100, 901, 50)
FACES = ("barlow500", "barlow600", "barlow700", "inter")
ARGS = None


def font_path(face):
    return os.path.join(ARGS.fonts, f"{face}.woff2")


def digit_glyphs(font):
    best = font.getBestCmap()
    return [best[ord(c)] for c in DIGITS]


def hvar_advance(font, glyph_name, weight):
    axis = next(a for a in font["fvar"].axes if a.axisTag == "wght")
    location = normalizeValue(weight, (axis.minValue, axis.defaultValue, axis.maxValue))
    if "avar" in font:
        location = piecewiseLinearMap(location, font["avar"].segments["wght"])
    hvar = font["HVAR"].table
    index = hvar.AdvWidthMap.mapping[glyph_name] if hvar.AdvWidthMap else font.getGlyphID(glyph_name)
    delta = VarStoreInstancer(hvar.VarStore, font["fvar"].axes, {"wght": location})[index]
    return font["hmtx"][glyph_name][0] + round(delta)


def tabular_advance(source):
    font = TTFont(source)
    tabular = {}
    for record in font["GSUB"].table.FeatureList.FeatureRecord:
        if record.FeatureTag == "tnum":
            for index in record.Feature.LookupListIndex:
                for subtable in font["GSUB"].table.LookupList.Lookup[index].SubTable:
                    tabular.update(getattr(subtable, "ExtSubTable", subtable).mapping)
    zero = tabular[font.getBestCmap()[ord("0")]]
    return font["hmtx"][zero][0]


class InterDigitWidths(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = TTFont(font_path("inter"))

    def test_digits_share_one_advance_at_every_weight_in_instances(self):
        for weight in WEIGHTS:
            with self.subTest(weight=weight):
                instance = instancer.instantiateVariableFont(TTFont(font_path("inter")), {"wght": weight})
                advances = {instance["hmtx"][g][0] for g in digit_glyphs(instance)}
                self.assertEqual(len(advances), 1, f"digit advances at weight {weight}: {sorted(advances)}")

    def test_digits_share_one_advance_at_every_weight_through_hvar(self):
        digits = digit_glyphs(self.font)
        for weight in WEIGHTS:
            with self.subTest(weight=weight):
                advances = {hvar_advance(self.font, g, weight) for g in digits}
                self.assertEqual(len(advances), 1, f"digit advances at weight {weight}: {sorted(advances)}")

    def test_hvar_and_instanced_advances_agree(self):
        for weight in (100, 400, 650, 900):
            with self.subTest(weight=weight):
                instance = instancer.instantiateVariableFont(TTFont(font_path("inter")), {"wght": weight})
                for glyph, char in zip(digit_glyphs(self.font), DIGITS):
                    self.assertEqual(instance["hmtx"][instance.getBestCmap()[ord(char)]][0],
                                     hvar_advance(self.font, glyph, weight), f"digit {char}")

    def test_default_digits_are_the_tabular_figures(self):
        expected = tabular_advance(ARGS.inter_source)
        for char, glyph in zip(DIGITS, digit_glyphs(self.font)):
            self.assertEqual(self.font["hmtx"][glyph][0], expected, f"digit {char}")


class InterCoverage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = TTFont(font_path("inter"))

    def test_holds_basic_latin_and_the_display_symbols(self):
        best = self.font.getBestCmap()
        wanted = [chr(c) for c in range(0x20, 0x7F)] + ["Δ", "∞", "≈", "—", "·", "−"]
        self.assertEqual([c for c in wanted if ord(c) not in best], [])

    def test_is_one_variable_font_over_weights_100_to_900(self):
        axes = [(a.axisTag, a.minValue, a.maxValue) for a in self.font["fvar"].axes]
        self.assertEqual(axes, [("wght", 100, 900)])
        self.assertIn("gvar", self.font)

    def test_keeps_name_and_licence(self):
        source = TTFont(ARGS.inter_source)
        for name_id in (0, 1, 13, 14):
            with self.subTest(name_id=name_id):
                self.assertIsNotNone(self.font["name"].getDebugName(name_id))
                self.assertEqual(self.font["name"].getDebugName(name_id), source["name"].getDebugName(name_id))

    def test_decompiles_and_compiles_again(self):
        font = TTFont(font_path("inter"))
        font.ensureDecompiled()
        font.flavor = None
        with tempfile.TemporaryFile() as out:
            font.save(out)


class Woff2Files(unittest.TestCase):
    def test_header_states_the_file_length(self):
        for face in FACES:
            with self.subTest(face=face):
                with open(font_path(face), "rb") as f:
                    data = f.read()
                signature, _, length = struct.unpack_from(">4sII", data)
                self.assertEqual(signature, b"wOF2")
                self.assertEqual(length, len(data))

    def test_barlow_faces_have_their_weights(self):
        for weight in (500, 600, 700):
            with self.subTest(weight=weight):
                font = TTFont(font_path(f"barlow{weight}"))
                self.assertEqual(font["OS/2"].usWeightClass, weight)
                self.assertTrue(font["name"].getDebugName(1).startswith("Barlow Semi Condensed"))
                self.assertIn(ord("0"), font.getBestCmap())


class BuildScriptInputs(unittest.TestCase):
    def run_script(self, barlow_dir, inter, out_dir):
        return subprocess.run(
            [sys.executable, ARGS.build_script, "--barlow-dir", barlow_dir, "--inter", inter, "--out-dir", out_dir],
            capture_output=True, text=True)

    def test_missing_or_unreadable_input_fails_naming_the_package(self):
        with tempfile.TemporaryDirectory() as scratch:
            not_a_font = os.path.join(scratch, "not-a-font.ttf")
            with open(not_a_font, "w") as f:
                f.write("plain text")
            out_dir = os.path.join(scratch, "out")
            cases = [
                ("no Barlow package", os.path.join(scratch, "none"), ARGS.inter_source,
                 "@fontsource/barlow-semi-condensed"),
                ("no Inter font", ARGS.barlow_dir, os.path.join(scratch, "none.ttf"), "fonts-inter-variable"),
                ("Inter not a font", ARGS.barlow_dir, not_a_font, "not a readable font"),
            ]
            for label, barlow_dir, inter, message in cases:
                with self.subTest(label):
                    result = self.run_script(barlow_dir, inter, out_dir)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn(message, result.stderr)
                    self.assertNotIn("Traceback", result.stderr)
                    self.assertFalse(os.path.exists(out_dir) and os.listdir(out_dir))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--fonts", required=True, help="directory of the built .woff2 files")
    parser.add_argument("--inter-source", required=True, help="the Inter font the build started from")
    parser.add_argument("--barlow-dir", required=True, help="the @fontsource/barlow-semi-condensed package")
    parser.add_argument("--build-script", required=True, help="build_fonts.py")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
