#!/usr/bin/env bash
# Installs JUCE for the build when no JUCE of the version we need is installed:
# Debian's own source package of it, fetched with `apt-get source` through a
# private apt configuration (its own sources list, lists and cache, so the
# machine's apt sources stay as they are), built with JUCE's own CMake and
# installed into a per-user prefix. A second run finds it and does nothing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The version, the Debian package and the prefix are written once, in CMake.
eval "$(cmake -P "$root/cmake/JuceLocation.cmake" 2>&1)"

installed_at() {
    [[ -f "$1/lib/cmake/JUCE-$juce_version/JUCEConfig.cmake" ]]
}

prefixes="${CMAKE_PREFIX_PATH:-}"
for prefix in ${prefixes//:/ } /usr/local /usr "$juce_prefix"; do
    installed_at "$prefix" && exit 0
done

work="$juce_prefix.work"
log="$work/setup.log"
mkdir -p "$(dirname "$juce_prefix")"

# One setup at a time builds it; another waits and then finds it.
exec 9>"$juce_prefix.lock"
flock 9
installed_at "$juce_prefix" && exit 0

rm -rf "$work"
mkdir -p "$work"/apt/{lists/partial,cache/archives/partial,sources.list.d,preferences.d} "$work/source"
: >"$log"

fail() {
    echo "error: $1 (log: $log)" >&2
    exit 1
}

echo "Installing JUCE $juce_version from Debian's source package juce $juce_debian_version into $juce_prefix"
echo "  (once, about five minutes; log: $log)"

# Debian's archive as this machine already reaches it: the mirror its own
# release comes from, asked for the source suite that carries this JUCE.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
mirror="$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 2>/dev/null |
    awk -v suite="$codename" '$1 == suite { print $2; exit }')"
[[ -n "$mirror" ]] || fail "found no Debian archive for '$codename' among this machine's apt sources to fetch JUCE's source from"

echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $juce_debian_suite main" \
    >"$work/apt/sources.list"
cat >"$work/apt/apt.conf" <<EOF
Dir::Etc::sourcelist "$work/apt/sources.list";
Dir::Etc::sourceparts "$work/apt/sources.list.d";
Dir::Etc::preferencesparts "$work/apt/preferences.d";
Dir::State::lists "$work/apt/lists";
Dir::Cache "$work/apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF
export APT_CONFIG="$work/apt/apt.conf"

# apt checks the archive's signature on the index and every file's checksum
# against it; any mismatch makes these fail.
apt-get update -o DPkg::Lock::Timeout=600 >>"$log" 2>&1 ||
    fail "Debian's archive did not answer, or its index for '$juce_debian_suite' failed its signature check"
(cd "$work/source" && apt-get source --download-only "juce=$juce_debian_version") >>"$log" 2>&1 ||
    fail "could not fetch Debian's source package juce $juce_debian_version, or a file failed its checksum"
unset APT_CONFIG

dpkg-source --skip-patches -x "$work/source/juce_$juce_debian_version.dsc" "$work/source/juce" >>"$log" 2>&1 ||
    fail "could not unpack Debian's source package juce $juce_debian_version"

# Of Debian's patches, the build needs two: the system's zlib, PNG and JPEG
# linked by JUCE's CMake, and the switches in juce_core.h that turn JUCE's
# bundled codecs off (the package has removed them). That patch's other part
# forces a default LV2 URI, which trips JUCE's own check in an LV2 built with
# CMake, so only its juce_core.h part is applied.
patches="$work/source/juce/debian/patches"
apply_patch() {
    local name="$1" patch="$2"
    echo "== applying $name" >>"$log"
    patch -d "$work/source/juce" -p1 --forward --batch <"$patch" >>"$log" 2>&1 ||
        fail "Debian's patch $name no longer applies to JUCE $juce_version"
}
apply_patch debian_buildcmake.patch "$patches/debian_buildcmake.patch"
awk '/^--- /{ keep = ($2 ~ /modules\/juce_core\/juce_core\.h$/) } keep' \
    "$patches/debian_fixed-defines.patch" >"$work/juce_core-defines.patch"
[[ -s "$work/juce_core-defines.patch" ]] || fail "Debian's patch debian_fixed-defines.patch no longer changes juce_core.h"
apply_patch "debian_fixed-defines.patch (juce_core.h)" "$work/juce_core-defines.patch"

# Installed under a staging root and moved into place at the end: an
# interrupted run never leaves a prefix that the next run takes for a good one.
stage="$work/stage"
cmake -S "$work/source/juce" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$juce_prefix" -DJUCE_BUILD_EXTRAS=OFF -DJUCE_BUILD_EXAMPLES=OFF >>"$log" 2>&1 ||
    fail "JUCE $juce_version did not configure"
DESTDIR="$stage" cmake --build "$work/build" --target install >>"$log" 2>&1 ||
    fail "JUCE $juce_version did not build or install"
installed_at "$stage$juce_prefix" || fail "JUCE's install left no CMake package files"

rm -rf "$juce_prefix"
mv "$stage$juce_prefix" "$juce_prefix"
rm -rf "$work"
echo "Installed JUCE $juce_version into $juce_prefix"
