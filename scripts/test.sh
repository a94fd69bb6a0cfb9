#!/usr/bin/env bash
# Runs every test: the formatting of our C++, the native suites through CTest
# (engine, processor, editor, VST3 host, hosts we did not write, fonts, measure
# tool), the engine suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the thread-safety suite under ThreadSanitizer, and
# the page's browser tests.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORINE_BUILD_DIR:-$root/build}"
tsan_build="${HALVORINE_TSAN_BUILD_DIR:-$root/build-tsan}"
asan_build="${HALVORINE_ASAN_BUILD_DIR:-$root/build-asan}"

"$root/scripts/setup.sh"

echo "== formatting of our C++"
"$root/scripts/check-format.sh"

"$root/scripts/build.sh"

echo "== native tests"
ctest --test-dir "$build" --output-on-failure --timeout 600

# Paths relative to the checkout, so that any clone reuses the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

echo "== engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# The engine links no JUCE, so its sanitized build takes seconds; a sanitized
# build of the JUCE-linked suites would take the better part of an hour.
cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORINE_SANITIZE=address,undefined \
    -DHALVORINE_BUILD_BENCHMARKS=OFF
cmake --build "$asan_build" --target halvorine-meter-tests
ASAN_OPTIONS="detect_leaks=1 abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    "$asan_build/tests/meter/halvorine-meter-tests"

echo "== thread-safety tests under ThreadSanitizer"
cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORINE_SANITIZE=thread \
    -DHALVORINE_BUILD_BENCHMARKS=OFF
cmake --build "$tsan_build" --target halvorine-thread-tests
# JUCE's own message thread machinery is outside what we vouch for; the
# suppressions name only third-party frames.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/threads/tsan.supp" \
    "$tsan_build/tests/threads/halvorine-thread-tests"

echo "== page tests"
HALVORINE_WEB_DIR="$build/web" node --test --test-concurrency=1 "$root/tests/page/"
