#!/usr/bin/env bash
# Builds the Debian package for users, halvorine_<version>_amd64.deb, into
# build/ (or $HALVORINE_BUILD_DIR): the VST3 and the LV2 in the system's
# plug-in folders, halvorine-measure with its manual page, the licence, and
# the Debian packages it needs at run time as its dependencies.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORINE_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build/package")
ls "$build"/package/halvorine_*.deb
