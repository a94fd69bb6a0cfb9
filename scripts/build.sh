#!/usr/bin/env bash
# Configures and builds everything (plug-in, tool, tests, benchmarks, fonts and
# embedded files) into build/ (or $HALVORINE_BUILD_DIR).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORINE_BUILD_DIR:-$root/build}"

# Paths relative to the checkout, so that any clone reuses the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
