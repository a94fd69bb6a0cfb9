#!/usr/bin/env bash
# Builds Halvorine, installs the VST3 and the LV2 into the user's plug-in
# folders and measures audio headless: the files given, or a generated test tone.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVORINE_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# Each format into the folder its hosts search by default; a fresh copy, so no
# file of an earlier build lingers in the bundle.
install_bundle() {
    local bundle="$1" dir="$2"
    mkdir -p "$dir"
    rm -rf "${dir:?}/$(basename "$bundle")"
    cp -R "$bundle" "$dir/"
    echo "Installed $(basename "$bundle") into $dir"
}
install_bundle "$build/plugin/Halvorine_artefacts/Release/VST3/Halvorine.vst3" "$HOME/.vst3"
install_bundle "$build/plugin/Halvorine_artefacts/Release/LV2/Halvorine.lv2" "$HOME/.lv2"
install_bundle "$build/plugin/HalvorineMono_artefacts/Release/LV2/HalvorineMono.lv2" "$HOME/.lv2"

files=("$@")
if ((${#files[@]} == 0)); then
    tone="$build/test-tone-1k-minus18.wav"
    /usr/bin/python3 "$root/scripts/write_test_tone.py" "$tone"
    files=("$tone")
fi

"$build/tools/measure/halvorine-measure" "${files[@]}"
