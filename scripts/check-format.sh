#!/usr/bin/env bash
# Checks that our C++ sources follow .clang-format (JUCE's style); lists the
# files that do not and exits non-zero. Changes nothing: run
#   clang-format -i $(git ls-files '*.cpp' '*.h')
# to reformat.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! command -v clang-format > /dev/null; then
    echo "check-format: clang-format is missing (Debian package clang-format)" >&2
    exit 2
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
unformatted=()
for source in "${sources[@]}"; do
    if ! clang-format --style=file --dry-run --Werror "$source" > /dev/null 2>&1; then
        unformatted+=("$source")
    fi
done

if ((${#unformatted[@]})); then
    echo "check-format: ${#unformatted[@]} of ${#sources[@]} files differ from .clang-format:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "check-format: ${#sources[@]} files follow .clang-format"
