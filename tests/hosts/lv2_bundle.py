#!/usr/bin/env python3
"""Reads an LV2 build with the LV2 project's own tools.
    lv2_bundle.py lilv     <bundle> <plug-in URI> <plug-in name> <speakers, e.g. left,right>
    lv2_bundle.py validate <bundle>

lilv: lv2ls finds the plug-in under its URI; lv2info shows its identity, its
audio ports with their speakers, its editor; the parameters, which JUCE
publishes as patch properties rather than ports, are read from the Turtle
through sordi.

validate: lv2_validate checks every Turtle file of the bundle against the
installed LV2 vocabularies. JUCE's own Turtle writer produces a few findings
that no plug-in built with it can avoid; they are listed below, and anything
else fails the test.
"""
import os
import re
import subprocess
import sys

LV2 = "http://lv2plug.in/ns/lv2core#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"

# (message, property, object) of each finding JUCE's Turtle writer causes.
# The plug-in URI is written as <URI>.
JUCE_FINDINGS = {
    # The plug-in is not declared a doap:Project, yet carries its maintainer and release.
    ("Subject not in domain <http://usefulinc.com/ns/doap#Project>", "http://usefulinc.com/ns/doap#maintainer", None),
    ("Subject not in domain <http://usefulinc.com/ns/doap#Project>", "http://usefulinc.com/ns/doap#release", None),
    # The editor lists noUserResize, a feature, as extension data ...
    ("Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>", LV2 + "extensionData",
     "http://lv2plug.in/ns/extensions/ui#noUserResize"),
    # ... and the options interface, extension data, as a feature.
    ("Object not in range <http://lv2plug.in/ns/lv2core#Feature>", LV2 + "optionalFeature",
     "http://lv2plug.in/ns/ext/options#interface"),
    # Choice parameters get the port property "enumeration", though they are no ports.
    ("Subject not in domain <http://lv2plug.in/ns/lv2core#Port>", LV2 + "portProperty", LV2 + "enumeration"),
    # The program preset's state key is JUCE's own, defined nowhere.
    ("Use of undefined property", "<URI>:Program", None),
    ("Property <<URI>:Program> has no label", "<URI>:Program", None),
}


def run(command, lv2_dir):
    env = dict(os.environ, LV2_PATH=lv2_dir)
    return subprocess.run(command, env=env, capture_output=True, text=True)


def triples(ttl_path):
    """The file's statements as (subject, property, object) strings, through sordi."""
    uri = "file://" + os.path.abspath(ttl_path)
    out = subprocess.run(["sordi", "-i", "turtle", "-o", "ntriples", uri, uri],
                         check=True, capture_output=True, text=True).stdout
    statements = []
    for line in out.splitlines():
        match = re.match(r'(\S+) <([^>]+)> (.+) \.$', line)
        if match:
            subject, prop, obj = match.groups()
            statements.append((subject.strip("<>"), prop, obj.strip("<>")))
    return statements


def literal(value):
    return re.match(r'"([^"]*)"', value).group(1)


def check_lilv(bundle, uri, name, speakers):
    lv2_dir = os.path.dirname(os.path.abspath(bundle))
    problems = []
    listed = run(["lv2ls"], lv2_dir).stdout.split()
    if listed != [uri]:
        problems.append(f"lv2ls lists {listed}, expected only {uri}")

    info = run(["lv2info", uri], lv2_dir)
    if info.returncode != 0:
        return problems + [f"lv2info failed: {info.stderr}"]
    text = info.stdout
    for expected in (f"Name:              {name}\n", "Author:            Brevant Audio",
                     "Class:  http://lv2plug.in/ns/extensions/ui#X11UI",
                     "Extension Data:    http://lv2plug.in/ns/ext/state#interface"):
        if expected not in text:
            problems.append(f"lv2info does not show '{expected}'")

    ports = []
    for block in re.split(r"\n\tPort \d+:\n", text)[1:]:
        types = re.findall(r"(?:Type:|^)\s+(http\S+#\w+Port)", block, re.M)
        symbol = re.search(r"Symbol:\s+(\S+)", block).group(1)
        designation = re.search(r"Designation: (\S+)", block)
        ports.append((symbol, sorted(t.split("#")[1] for t in types),
                      designation.group(1).split("#")[1] if designation else None))
    expected_ports = [
        *((f"audio_{way}_{i + 1}", ["AudioPort", kind], speaker)
          for way, kind in (("in", "InputPort"), ("out", "OutputPort"))
          for i, speaker in enumerate(speakers.split(","))),
        ("in", ["AtomPort", "InputPort"], "control"),
        ("out", ["AtomPort", "OutputPort"], "control"),
        ("latency", ["ControlPort", "OutputPort"], "latency"),
        ("freeWheeling", ["ControlPort", "InputPort"], "freeWheeling"),
        ("enabled", ["ControlPort", "InputPort"], "enabled"),
    ]
    if ports != expected_ports:
        problems.append(f"lv2info shows the ports {ports}, expected {expected_ports}")

    statements = triples(os.path.join(bundle, "dsp.ttl"))
    writable = sorted(o for s, p, o in statements if s == uri and p == "http://lv2plug.in/ns/ext/patch#writable")
    if writable != [uri + ":reference", uri + ":target"]:
        problems.append(f"writable parameters {writable}")

    def values(subject, prop):
        return [o for s, p, o in statements if s == subject and p == prop]

    for name, label, low, high, default in (("reference", "Reference", "-24", "-6", "-18"),
                                             ("target", "Target", "0", "3", "0")):
        subject = f"{uri}:{name}"
        found = ([literal(v) for v in values(subject, RDFS + "label")],
                 [literal(v) for v in values(subject, LV2 + "minimum")],
                 [literal(v) for v in values(subject, LV2 + "maximum")],
                 [literal(v) for v in values(subject, LV2 + "default")])
        if found != ([label], [low], [high], [default]):
            problems.append(f"{name}: label, minimum, maximum, default {found}")

    points = {}
    for node in values(f"{uri}:target", LV2 + "scalePoint"):
        points[literal(values(node, RDF + "value")[0])] = literal(values(node, RDFS + "label")[0])
    expected_points = {"0": "Off", "1": "Streaming -14", "2": "Apple Music -16", "3": "EBU -23"}
    if points != expected_points:
        problems.append(f"target's choices {points}, expected {expected_points}")
    return problems


def check_validate(bundle):
    files = sorted(os.path.join(bundle, f) for f in os.listdir(bundle) if f.endswith(".ttl"))
    result = subprocess.run(["lv2_validate", *files], capture_output=True, text=True)
    output = result.stdout + result.stderr
    uri = None
    for s, p, o in triples(os.path.join(bundle, "manifest.ttl")):
        if o == LV2 + "Plugin":
            uri = s

    # Each finding: "error: <message>" or "warning: <message>", then subject,
    # property and object on lines of their own.
    lines = output.splitlines()
    findings = []
    for i, line in enumerate(lines):
        match = re.match(r"(error|warning): (.*)", line)
        if match:
            rest = [l.strip() for l in lines[i + 1:i + 6] if l.strip()][:3]
            findings.append((match.group(2).strip(), rest))

    problems = []
    seen = set()
    for message, (subject, prop, obj) in ((m, (r + [None] * 3)[:3]) for m, r in findings):
        key = None
        for known in JUCE_FINDINGS:
            known_message, known_prop, known_obj = (x.replace("<URI>", uri) if x else x for x in known)
            if message == known_message and prop == known_prop and (known_obj is None or obj == known_obj):
                key = known
        if key is None:
            problems.append(f"lv2_validate: {message}: {subject} {prop} {obj}")
        else:
            seen.add(key)
    print(f"lv2_validate: {len(findings)} findings, {len(seen)} of them known from JUCE's Turtle writer")
    if not findings and result.returncode != 0:
        problems.append("lv2_validate failed:\n" + output)
    return problems


def main():
    mode = sys.argv[1]
    problems = check_lilv(*sys.argv[2:6]) if mode == "lilv" else check_validate(sys.argv[2])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
