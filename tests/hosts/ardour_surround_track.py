#!/usr/bin/env python3
"""Puts the VST3 on a six-channel track of a headless Ardour and rolls.
    ardour_surround_track.py <built VST3 bundle> <plug-in id> <ardour_session.lua>

Ardour must give the plug-in all six channels in and out (a 5.1 bus) and its
transport must run past a second with the plug-in in the track; the session
then saves and closes cleanly. Run it under run-under-xvfb.sh.
"""
import os
import sys
import tempfile

from ardour_round_trip import SESSION, Ardour, install


def main():
    bundle, plugin_id, lua_script = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="halvorine-ardour-surround-") as work:
        home = os.path.join(work, "home")
        os.makedirs(home)
        ardour = Ardour(home, os.path.abspath(lua_script))
        ardour.scan_vst3(install(bundle, home, "VST3"))
        facts = ardour.run("surround", os.path.join(work, SESSION), SESSION, "VST3", plugin_id)

    for fact in facts:
        print(fact)
    failures = []
    if "fact channels 6 in 6 out" not in facts:
        failures.append("Ardour does not run the plug-in on six channels in and out")
    rolled = [int(f.split()[2]) for f in facts if f.startswith("fact rolled ")]
    if not rolled or rolled[0] <= 48000:
        failures.append(f"the transport did not roll past a second: {rolled}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
