#!/usr/bin/env bash
# Installs what Halvorine's build and tests need on a Debian machine, skipping
# whatever is already there: Debian packages, npm packages and, where no JUCE
# of ours is installed, JUCE built from Debian's source package.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

debian_packages=(
    build-essential cmake ninja-build ccache pkg-config dpkg-dev patch help2man
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev
    libasound2-dev libwebkit2gtk-4.1-dev libgtk-3-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxcomposite-dev libxext-dev libxrender-dev libfreetype-dev libfontconfig1-dev libx11-dev
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev libcli11-dev
    python3 python3-fonttools python3-brotli fonts-inter-variable
    chromium xvfb xauth imagemagick libxtst-dev locales ffmpeg
    ardour lilv-utils lv2-dev sordi jalv jackd2 xdotool clang-format
)
# Node.js may come from another Debian source that bundles npm (and conflicts
# with Debian's own npm package), so the commands decide, not the packages.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    debian_packages+=(nodejs npm)
fi

missing=()
for package in "${debian_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing Debian packages: ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "error: these Debian packages are missing and neither root nor sudo is available to install them:" >&2
        echo "  ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! "${as_root[@]}" apt-get update -o DPkg::Lock::Timeout=600 \
        || ! "${as_root[@]}" apt-get install -y -o DPkg::Lock::Timeout=600 "${missing[@]}"; then
        echo "error: could not install the Debian packages: ${missing[*]}" >&2
        exit 1
    fi
fi

if [[ ! -d "$root/node_modules/playwright-core" || ! -d "$root/node_modules/@fontsource/barlow-semi-condensed" ]]; then
    echo "Installing npm packages"
    if ! (cd "$root" && npm ci --no-audit --no-fund); then
        echo "error: npm could not install the packages listed in package-lock.json" >&2
        exit 1
    fi
fi

"$root/scripts/setup-juce.sh"
