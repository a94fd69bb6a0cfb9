#!/usr/bin/python3
"""Builds the page's four WOFF2 fonts from the installed font packages.

Barlow Semi Condensed comes ready-made as WOFF2 (Latin files of the
@fontsource/barlow-semi-condensed npm package). Inter comes as a variable
TrueType font (Debian's fonts-inter-variable) and is turned into a small
WOFF2 for numbers: Latin subset plus "Δ", "∞" and "≈", tabular figures as the
default digits, and every digit one advance width at every weight.
"""

import argparse
import collections
import io
import os
import struct
import sys
import tempfile

BARLOW_WEIGHTS = (500, 600, 700)
BARLOW_PACKAGE = "npm package @fontsource/barlow-semi-condensed; run `npm ci` at the repository root"
INTER_PACKAGE = "Debian package fonts-inter-variable"
DIGITS = "0123456789"

# The Latin set the common web-font services ship, so the page's typographic
# punctuation (en and em dashes, "·", "−", "€") is there; "Δ" and "∞" are the
# display's target-difference and missing-value glyphs, "≈" marks the file
# analyser's result when it measured only two of a file's channels.
INTER_UNICODES = (
    list(range(0x0000, 0x0100))
    + [0x0131, 0x0152, 0x0153, 0x02BB, 0x02BC, 0x02C6, 0x02DA, 0x02DC, 0x0304, 0x0308, 0x0329]
    + list(range(0x2000, 0x2070))
    + [0x20AC, 0x2122, 0x2191, 0x2193, 0x2212, 0x2215, 0xFEFF, 0xFFFD]
    + [0x0394, 0x221E, 0x2248]
)

WOFF2_HEADER_LENGTH = struct.Struct(">4sII")


class BuildError(Exception):
    pass


def import_font_tools():
    try:
        import brotli  # noqa: F401  (the WOFF2 writer needs it)
        from fontTools import subset, ttLib
        from fontTools.ttLib.tables.TupleVariation import TupleVariation
    except ImportError as error:
        raise BuildError(
            f"cannot import {error.name}: install the Debian packages python3-fonttools "
            "and python3-brotli and run this script with /usr/bin/python3"
        ) from error
    return subset, ttLib, TupleVariation


def barlow_source(barlow_dir, weight):
    return os.path.join(barlow_dir, "files", f"barlow-semi-condensed-latin-{weight}-normal.woff2")


def missing_inputs(args):
    missing = [
        f"{path} (from the {BARLOW_PACKAGE})"
        for path in (barlow_source(args.barlow_dir, w) for w in BARLOW_WEIGHTS)
        if not os.path.isfile(path)
    ]
    if not os.path.isfile(args.inter):
        missing.append(f"{args.inter} (from the {INTER_PACKAGE})")
    return missing


def with_true_length(data, source):
    """Returns the WOFF2 bytes with the header's length field equal to the file's size."""
    if len(data) < WOFF2_HEADER_LENGTH.size:
        raise BuildError(f"{source} is not a WOFF2 file (too short)")
    signature, flavor, _ = WOFF2_HEADER_LENGTH.unpack_from(data)
    if signature != b"wOF2":
        raise BuildError(f"{source} is not a WOFF2 file (signature {signature!r})")
    return WOFF2_HEADER_LENGTH.pack(signature, flavor, len(data)) + data[WOFF2_HEADER_LENGTH.size:]


def write_atomically(path, data):
    # A build interrupted halfway must not leave a file newer than its inputs.
    directory = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=directory, prefix=".tmp-", suffix=".woff2")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def single_substitutions(font, feature_tag):
    mapping = {}
    if "GSUB" not in font:
        return mapping
    gsub = font["GSUB"].table
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != feature_tag:
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for subtable in lookup.SubTable:
                if lookup.LookupType == 7:
                    subtable = subtable.ExtSubTable
                if subtable.LookupType == 1:
                    mapping.update(subtable.mapping)
    return mapping


def make_tabular_figures_default(font):
    # Canvas text cannot turn on OpenType features, so the tabular digits
    # have to be what the character map gives.
    tabular = single_substitutions(font, "tnum")
    best = font.getBestCmap()
    missing = [c for c in DIGITS if tabular.get(best.get(ord(c))) is None]
    if missing:
        raise BuildError(f"the Inter font has no tabular form for the digits {''.join(missing)}")
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = {code: tabular.get(glyph, glyph) for code, glyph in table.cmap.items()}


def subset_inter(font, subset):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=INTER_UNICODES)
    subsetter.subset(font)


def region_key(variation):
    return tuple(sorted(variation.axes.items()))


class GlyphVariations:
    """One glyph's outline and its gvar deltas with every delta made explicit."""

    def __init__(self, font, glyph_name):
        self.font = font
        self.name = glyph_name
        glyf, hmtx = font["glyf"], font["hmtx"]
        self.coordinates, controls = glyf._getCoordinatesAndControls(glyph_name, hmtx.metrics)
        self.phantom = len(self.coordinates) - 4
        self.variations = {}
        for variation in font["gvar"].variations.get(glyph_name, []):
            variation.calcInferredDeltas(self.coordinates, controls.endPts)
            self.variations[region_key(variation)] = variation

    def advance(self):
        return self.coordinates[self.phantom + 1][0] - self.coordinates[self.phantom][0]

    def advance_delta(self, region):
        variation = self.variations.get(region)
        if variation is None:
            return 0
        deltas = variation.coordinates
        return deltas[self.phantom + 1][0] - deltas[self.phantom][0]

    def signature(self):
        return self.advance(), tuple(
            sorted((region, self.advance_delta(region)) for region in self.variations if self.advance_delta(region))
        )

    def set_default_advance(self, advance):
        shift = round((advance - self.advance()) / 2)
        for i in range(self.phantom):
            x, y = self.coordinates[i]
            self.coordinates[i] = (x + shift, y)
        x, y = self.coordinates[self.phantom]
        self.coordinates[self.phantom + 1] = (x + advance, self.coordinates[self.phantom + 1][1])
        self.font["glyf"]._setCoordinates(self.name, self.coordinates, self.font["hmtx"].metrics)

    def set_advance_delta(self, region, delta, TupleVariation):
        variation = self.variations.get(region)
        if variation is None:
            variation = TupleVariation(dict(region), [(0, 0)] * len(self.coordinates))
            self.variations[region] = variation
            self.font["gvar"].variations.setdefault(self.name, []).append(variation)
        shift = round((delta - self.advance_delta(region)) / 2)
        deltas = variation.coordinates
        for i in range(self.phantom):
            x, y = deltas[i]
            deltas[i] = (x + shift, y)
        deltas[self.phantom + 1] = (deltas[self.phantom][0] + delta, deltas[self.phantom + 1][1])


def equalize_digit_advances(font, TupleVariation):
    """Gives every digit the advance of the majority of digits, at every weight.

    A narrower digit is widened symmetrically (its outline moves by half the
    difference) in the default outline and in each variation region, and its
    HVAR advance is pointed at the reference digit's deltas.
    """
    best = font.getBestCmap()
    glyphs = {c: GlyphVariations(font, best[ord(c)]) for c in DIGITS}
    signatures = collections.Counter(g.signature() for g in glyphs.values())
    reference_signature = signatures.most_common(1)[0][0]
    reference = next(g for g in glyphs.values() if g.signature() == reference_signature)
    for glyph in glyphs.values():
        if glyph.signature() == reference_signature:
            continue
        if glyph.advance() != reference.advance():
            glyph.set_default_advance(reference.advance())
        for region in set(glyph.variations) | set(reference.variations):
            if glyph.advance_delta(region) != reference.advance_delta(region):
                glyph.set_advance_delta(region, reference.advance_delta(region), TupleVariation)
        share_hvar_advance(font, glyph.name, reference.name)
    still_unequal = {c for c, g in glyphs.items() if g.signature() != reference_signature}
    if still_unequal:
        raise BuildError(f"could not give the digits {''.join(sorted(still_unequal))} the common width")


def share_hvar_advance(font, glyph_name, reference_name):
    if "HVAR" not in font:
        return
    hvar = font["HVAR"].table
    if hvar.AdvWidthMap is None:
        from fontTools.ttLib.tables import otTables

        hvar.AdvWidthMap = otTables.VarIdxMap()
        hvar.AdvWidthMap.mapping = {name: i for i, name in enumerate(font.getGlyphOrder())}
    hvar.AdvWidthMap.mapping[glyph_name] = hvar.AdvWidthMap.mapping[reference_name]


def check_variable_weights(font, source):
    if not all(tag in font for tag in ("fvar", "glyf", "gvar")):
        raise BuildError(f"{source} is not a variable TrueType font")
    weight = next((axis for axis in font["fvar"].axes if axis.axisTag == "wght"), None)
    if weight is None or weight.minValue > 100 or weight.maxValue < 900:
        raise BuildError(f"{source} does not vary in weight from 100 to 900")


def keep_only_weight_axis(font):
    others = {axis.axisTag: axis.defaultValue for axis in font["fvar"].axes if axis.axisTag != "wght"}
    if others:
        from fontTools.varLib import instancer

        instancer.instantiateVariableFont(font, others, inplace=True)


def build_inter(source, fontTools):
    subset, ttLib, TupleVariation = fontTools
    try:
        font = ttLib.TTFont(source, recalcTimestamp=False)
        font.ensureDecompiled()
    except Exception as error:
        raise BuildError(f"{source} is not a readable font: {error}") from error
    check_variable_weights(font, source)
    make_tabular_figures_default(font)
    subset_inter(font, subset)
    # Pinned after subsetting: fontTools' subsetter trips over the sparse
    # glyph variations the instancer leaves behind.
    keep_only_weight_axis(font)
    equalize_digit_advances(font, TupleVariation)
    font.flavor = "woff2"
    buffer = io.BytesIO()
    font.save(buffer)
    return with_true_length(buffer.getvalue(), "the built Inter font")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--barlow-dir", required=True,
                        help="the @fontsource/barlow-semi-condensed package directory")
    parser.add_argument("--inter", required=True, help="Inter's upright variable TrueType font")
    parser.add_argument("--out-dir", required=True, help="where the four .woff2 files go")
    args = parser.parse_args(argv)
    missing = missing_inputs(args)
    if missing:
        print("build_fonts.py: error: missing input files:\n  " + "\n  ".join(missing), file=sys.stderr)
        return 1
    try:
        inter = build_inter(args.inter, import_font_tools())
        os.makedirs(args.out_dir, exist_ok=True)
        for weight in BARLOW_WEIGHTS:
            path = barlow_source(args.barlow_dir, weight)
            with open(path, "rb") as source:
                data = with_true_length(source.read(), path)
            write_atomically(os.path.join(args.out_dir, f"barlow{weight}.woff2"), data)
        write_atomically(os.path.join(args.out_dir, "inter.woff2"), inter)
    except BuildError as error:
        print(f"build_fonts.py: error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
