#!/usr/bin/env bash
# Times whole processes on a 10-minute 48 kHz stereo 16-bit WAV (the programme
# page-analysis.mjs uses): halvorine-measure, libebur128 reading the file with
# the same reader (halvorine-ebur128-file) and ffmpeg's ebur128 filter, taking
# turns run by run so a change in the machine's load falls on all three.
# Usage: benchmarks/measure-process.sh [build dir] [runs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
ffmpeg="${FFMPEG:-ffmpeg}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
file="$tmp/programme-10min.wav"
node --input-type=module -e "
  import { writeFileSync } from 'node:fs';
  import { encodeWav, programme } from '$root/tests/page/support/wav.mjs';
  writeFileSync(process.argv[1], encodeWav(programme({ seconds: 600, rate: 48000, seed: 7, level: -18 }), 48000, 'pcm16'));
" "$file"

declare -A commands=(
  [halvorine]="$build/tools/measure/halvorine-measure $file"
  [libebur128]="$build/benchmarks/halvorine-ebur128-file $file"
  [ffmpeg]="$ffmpeg -hide_banner -nostats -i $file -af ebur128 -f null -"
)
order=(halvorine libebur128 ffmpeg)

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15-minute averages; $(nproc) cores)"
for name in "${order[@]}"; do
  echo "$name: ${commands[$name]}"
done
"$build/tools/measure/halvorine-measure" "$file" | grep -o '"lufsI":[^,]*' | sed 's/^/halvorine  /'
"$build/benchmarks/halvorine-ebur128-file" "$file" | grep -o '"lufsI":[^,]*' | sed 's/^/libebur128 /'

# Wall-clock time, and the processor time (user and system) that a busy
# machine inflates less.
declare -A times cpu
TIMEFORMAT='%R %U %S'
for ((i = 0; i < runs; i++)); do
  for name in "${order[@]}"; do
    read -r real user sys < <({ time ${commands[$name]} > /dev/null 2>&1; } 2>&1)
    times[$name]+="$real "
    cpu[$name]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { tr ' ' '\n' | grep . | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f to %.2f", lo, hi }'; }
declare -A medians cpuMedians
for name in "${order[@]}"; do
  medians[$name]=$(echo "${times[$name]}" | median)
  cpuMedians[$name]=$(echo "${cpu[$name]}" | median)
  printf "%-10s wall median %.2f s (%s s); processor median %.2f s (%s s); %d runs\n" "$name" \
    "${medians[$name]}" "$(echo "${times[$name]}" | spread)" "${cpuMedians[$name]}" "$(echo "${cpu[$name]}" | spread)" "$runs"
done
ratios() {
  local -n m=$1
  awk -v h="${m[halvorine]}" -v l="${m[libebur128]}" -v f="${m[ffmpeg]}" 'BEGIN {
    printf "halvorine / libebur128 = %.2f, halvorine / ffmpeg = %.2f, libebur128 / ffmpeg = %.2f", h / l, h / f, l / f
  }'
}
echo "ratio, wall:      $(ratios medians)"
echo "ratio, processor: $(ratios cpuMedians)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
