#!/usr/bin/env python3
"""Puts the plug-in through Ardour, headless, in one of its two formats.
    ardour_round_trip.py <VST3|LV2> <built bundle> <plug-in id> <ardour_session.lua>

A session with a stereo track holding an imported stereo WAV is exported
without the plug-in and again with it: the two exports must be equal bit for
bit, so whatever Ardour itself does to the signal cancels out and only the
plug-in's pass-through is compared, and the export without it must be the WAV.
Then Reference is set, the session saved, closed and reopened: the plug-in must
still be there, hold the value in its own saved state and, for the VST3, show it
in Ardour's control. Every Ardour run must end cleanly, the closing included.

Ardour reads its configuration, caches and plug-ins from a temporary home, into
which the bundle is installed, so nothing of the user's own setup is read or
changed. Run it under run-under-xvfb.sh.
"""
import base64
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

RATE = 48000
SECONDS = 3
REFERENCE_DBFS = -12.3
REFERENCE_RANGE = (-24.0, -6.0)
SESSION = "roundtrip"
# Ardour's default region fades (64 samples at each end) shape the export
# with and without the plug-in alike; the comparison with the WAV skips them.
FADE_SAMPLES = 64
# Ardour 7 keeps session times in superclock ticks.
SUPERCLOCK_RATE = 282240000
ARDOUR_TOOLS = ("ardour7", "ardour8")
# Ardour's own "BWAV 32float" format, session rate, into the given folder.
EXPORT_PRESET_ID = "6a0c3c52-0c2e-4d43-9a8e-3f1f2b3c4d5e"
EXPORT_PRESET = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{EXPORT_PRESET_ID}" name="Halvorine test, float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="timespan" enabled="1"/>
  </ExportFilename>
</ExportPreset>
"""


def find_tool(suffix):
    for prefix in ARDOUR_TOOLS:
        path = shutil.which(f"{prefix}-{suffix}")
        if path:
            return path, prefix
    raise SystemExit(f"missing Ardour's {suffix} tool (Debian package ardour)")


def write_float_wav(path, channels):
    frames = len(channels[0])
    data = struct.pack(f"<{frames * len(channels)}f", *(c[i] for i in range(frames) for c in channels))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, len(channels), RATE, RATE * 4 * len(channels),
                                      4 * len(channels), 32))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path):
    """The samples of a 32-bit float WAV, interleaved, and its data bytes."""
    with open(path, "rb") as f:
        blob = f.read()
    position = 12
    while position < len(blob):
        chunk, size = blob[position:position + 4], struct.unpack("<I", blob[position + 4:position + 8])[0]
        if chunk == b"fmt ":
            audio_format, channels = struct.unpack("<HH", blob[position + 8:position + 12])
            bits = struct.unpack("<H", blob[position + 22:position + 24])[0]
            if (audio_format, bits) not in ((3, 32), (0xFFFE, 32)):
                raise SystemExit(f"{path} is not 32-bit float")
        if chunk == b"data":
            data = blob[position + 8:position + 8 + size]
            return struct.unpack(f"<{len(data) // 4}f", data), data, channels
        position += 8 + size + (size & 1)
    raise SystemExit(f"{path} has no data")


def programme(seed, frequency, level):
    """A tone with noise over it: every sample different, nothing periodic to hide behind."""
    rng = random.Random(seed)
    return [level * math.sin(2 * math.pi * frequency * i / RATE) + 0.1 * level * rng.uniform(-1, 1)
            for i in range(RATE * SECONDS)]


def import_wav(session_dir, wav, channels):
    """Imports the WAV the way Ardour's import does: one file per channel in the
    session's audio folder, a source for each and a stereo region on the
    track's playlist. (Ardour 7's headless Lua has no import call.)"""
    audio = os.path.join(session_dir, "interchange", SESSION, "audiofiles")
    stem = os.path.splitext(os.path.basename(wav))[0]
    names = [f"{stem}%L.wav", f"{stem}%R.wav"]
    for name, samples in zip(names, channels):
        write_float_wav(os.path.join(audio, name), [samples])

    path = os.path.join(session_dir, SESSION + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    # New objects take ids above every id in use (the saved id counter can be
    # lower than ids the file already holds).
    used = [int(e.get("id")) for e in root.iter() if (e.get("id") or "").isdigit()]
    next_id = max(used + [int(root.get("id-counter"))]) + 1
    ids = list(range(next_id, next_id + 5))
    root.set("id-counter", str(next_id + 5))
    length = f"a{len(channels[0]) * (SUPERCLOCK_RATE // RATE)}"

    for source_id, name in zip(ids, names):
        ET.SubElement(root.find("Sources"), "Source", {
            "name": name, "type": "audio", "flags": "", "id": str(source_id), "channel": "0",
            "origin": os.path.basename(wav), "natural-position": "a0", "gain": "1"})
    region = {
        "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0", "import": "1", "external": "0",
        "start": "a0", "length": f"{length}@a0", "position": "a0", "sync-position": "a0", "stretch": "1",
        "shift": "1", "layering-index": "0", "type": "audio", "channels": "2", "scale-amplitude": "1",
        "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "1",
        "fade-out-active": "1", "source-0": str(ids[0]), "source-1": str(ids[1]),
        "master-source-0": str(ids[0]), "master-source-1": str(ids[1])}
    ET.SubElement(root.find("Regions"), "Region",
                  dict(region, name=stem, id=str(ids[2]), automatic="1", **{"whole-file": "1"}))
    playlist = root.find("Playlists/Playlist")
    ET.SubElement(playlist, "Region", dict(region, name=f"{stem}.1", id=str(ids[3]), automatic="0",
                                           **{"whole-file": "0"}))
    ET.SubElement(root.find("Locations"), "Location", {
        "id": str(ids[4]), "name": "session", "start": "a0", "end": length, "flags": "IsSessionRange",
        "locked": "0", "timestamp": "0", "cue": "0"})
    tree.write(path, xml_declaration=True, encoding="UTF-8")


class Ardour:
    def __init__(self, home, lua_script):
        self.lua, prefix = find_tool("lua")
        self.script = lua_script
        self.library_dir = f"/usr/lib/{prefix}"
        # JUCE opens an X display even without a window (":0.0" when none is
        # set), so the tests run under a private Xvfb whose DISPLAY is kept.
        self.env = dict(os.environ)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local"),
                        LV2_PATH=os.path.join(home, ".lv2"))

    def run(self, *arguments, attempts=1):
        """Runs one step of the Lua script; returns its "fact" and "reference" lines.
        A step run that a signal ends is tried again up to `attempts` times in all."""
        for attempt in range(1, attempts + 1):
            # "--" keeps negative numbers among the arguments from being read as options.
            result = subprocess.run([self.lua, "--", self.script, *arguments], env=self.env,
                                    capture_output=True, text=True, timeout=120)
            if result.returncode >= 0 or attempt == attempts:
                break
            print(f"ardour-lua {arguments[0]} ended by signal {-result.returncode}; trying again")
            time.sleep(1)
        lines = [l for l in result.stdout.splitlines() if not l.startswith("lua/")]
        if result.returncode != 0 or not lines or lines[-1] != "closed":
            raise SystemExit(f"ardour-lua {' '.join(arguments)} ended with status {result.returncode}:\n"
                             + "\n".join(lines) + result.stderr)
        return [l for l in lines if l.startswith(("fact ", "reference "))]

    def export_session(self, session_dir, name):
        """Exports the session range from the master bus as 32-bit float WAV.
        Ardour 7.3 crashes in about one export in eight, with or without any
        plug-in in the session (its command-line export tool as much as its
        Lua export), and its crashes come in runs: three in a row were seen on
        a session without the plug-in. So a crashed export is tried again, up
        to six times, and says so."""
        folder = os.path.dirname(session_dir)
        self.run("export", session_dir, SESSION, EXPORT_PRESET_ID, folder, name, attempts=6)
        return read_float_wav(os.path.join(folder, name + ".wav"))

    def add_float_export_preset(self, home):
        presets = os.path.join(self.env["XDG_CONFIG_HOME"], os.path.basename(self.library_dir), "export")
        os.makedirs(presets, exist_ok=True)
        with open(os.path.join(presets, "halvorine-float.preset"), "w") as f:
            f.write(EXPORT_PRESET)

    def scan_vst3(self, bundle):
        # Ardour lists a VST3 only from its scanner's cache, which must be newer
        # than the module it describes.
        scanner = os.path.join(self.library_dir, "ardour-vst3-scanner")
        env = dict(self.env, LD_LIBRARY_PATH=self.library_dir)
        subprocess.run([scanner, "-q", "-f", bundle], env=env, check=True, timeout=60)


def install(bundle, home, plugin_format):
    target_dir = os.path.join(home, ".vst3" if plugin_format == "VST3" else ".lv2")
    os.makedirs(target_dir, exist_ok=True)
    installed = os.path.join(target_dir, os.path.basename(bundle.rstrip("/")))
    shutil.copytree(bundle, installed, symlinks=True)
    # Files dated a little in the past, so no scan cache written now looks older.
    past = time.time() - 10
    for folder, _, files in os.walk(installed):
        for name in files:
            os.utime(os.path.join(folder, name), (past, past))
    return installed


def saved_reference(session_dir, plugin_format):
    """Reference as the plug-in itself wrote it into the state Ardour saved last.
    (Ardour writes an LV2 state anew only when it differs from the one it
    restored, and names the current one in the session file.)"""
    root = ET.parse(os.path.join(session_dir, SESSION + ".ardour")).getroot()
    processor = root.find(f".//Processor[@type='{plugin_format.lower()}']")
    if plugin_format == "VST3":
        state = base64.b64decode(processor.find("vst3/chunk").text.strip())
    else:
        state_dir = processor.find("lv2").get("state-dir")
        path = os.path.join(session_dir, "plugins", processor.get("id"), state_dir, "state.ttl")
        with open(path) as f:
            state = decode_juce_base64(re.search(r'StateString> "([^"]+)"', f.read()).group(1))
    match = re.search(rb'<PARAM id="reference" value="([^"]+)"', state)
    return float(match.group(1)) if match else None


def decode_juce_base64(text):
    """JUCE's MemoryBlock text form: "<size>." then six bits a character, lowest first."""
    size, digits = text.split(".", 1)
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = 0
    for shift, character in enumerate(digits):
        bits |= alphabet.index(character) << (6 * shift)
    return bits.to_bytes(len(digits) * 6 // 8 + 1, "little")[:int(size)]


def main():
    plugin_format, bundle, plugin_id, lua_script = sys.argv[1:5]
    failures = []
    with tempfile.TemporaryDirectory(prefix=f"halvorine-ardour-{plugin_format.lower()}-") as work:
        home = os.path.join(work, "home")
        os.makedirs(home)
        ardour = Ardour(home, os.path.abspath(lua_script))
        ardour.add_float_export_preset(home)
        installed = install(bundle, home, plugin_format)
        if plugin_format == "VST3":
            ardour.scan_vst3(installed)

        session_dir = os.path.join(work, SESSION)
        ardour.run("create", session_dir, SESSION)
        channels = [programme(1, 997.0, 0.5), programme(2, 441.0, 0.25)]
        wav = os.path.join(work, "programme.wav")
        write_float_wav(wav, channels)
        import_wav(session_dir, wav, channels)

        dry, dry_bytes, dry_channels = ardour.export_session(session_dir, "without")
        frames = len(channels[0])
        interior = range(FADE_SAMPLES, frames - FADE_SAMPLES)
        worst = max(abs(dry[2 * i + c] - channels[c][i]) for i in interior for c in range(2)) \
            if dry_channels == 2 and len(dry) == 2 * frames else math.inf
        if worst > 1e-6:
            failures.append(f"the export without the plug-in is not the imported WAV (largest difference {worst})")

        facts = ardour.run("add", session_dir, SESSION, plugin_format, plugin_id)
        for fact in facts:
            print(fact)
        if "fact latency 0" not in facts:
            failures.append("Ardour does not see a latency of 0")

        wet, wet_bytes, _ = ardour.export_session(session_dir, "with")
        if wet_bytes != dry_bytes:
            differing = sum(1 for a, b in zip(wet, dry) if a != b) + abs(len(wet) - len(dry))
            failures.append(f"the export with the plug-in differs from the one without in {differing} samples")

        # VST3 hosts exchange normalised values, LV2 hosts the parameter's own.
        low, high = REFERENCE_RANGE
        host_value = (REFERENCE_DBFS - low) / (high - low) if plugin_format == "VST3" else REFERENCE_DBFS
        shown = ardour.run("set", session_dir, SESSION, repr(host_value))
        reread = ardour.run("read", session_dir, SESSION)
        print(f"Ardour's Reference control: {shown[0].split()[1]} when set, {reread[0].split()[1]} after reopening")
        if plugin_format == "VST3" and abs(float(reread[0].split()[1]) - host_value) > 1e-6:
            failures.append(f"Ardour shows Reference as {reread[0]} after reopening, expected {host_value}")
        restored = saved_reference(session_dir, plugin_format)
        if restored is None or abs(restored - REFERENCE_DBFS) > 1e-4:
            failures.append(f"the reopened plug-in saved Reference {restored}, expected {REFERENCE_DBFS}")

    for failure in failures:
        print(failure)
    if not failures:
        print(f"{plugin_format}: pass-through bit-exact over {frames} frames, Reference kept across reopening")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
