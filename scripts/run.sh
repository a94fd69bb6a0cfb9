#!/usr/bin/env bash
# Builds Halvorine, installs the VST3 into the user's VST3 folder and measures
# audio headless: the files given, or a generated test tone.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORINE_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

vst3_dir="$HOME/.vst3"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/Halvorine.vst3"
cp -R "$build/plugin/Halvorine_artefacts/Release/VST3/Halvorine.vst3" "$vst3_dir/"
echo "Installed Halvorine.vst3 into $vst3_dir"

files=("$@")
if ((${#files[@]} == 0)); then
    tone="$build/test-tone-1k-minus18.wav"
    /usr/bin/python3 "$root/scripts/write_test_tone.py" "$tone"
    files=("$tone")
fi

"$build/tools/measure/halvorine-measure" "${files[@]}"
