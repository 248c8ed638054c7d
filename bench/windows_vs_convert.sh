#!/usr/bin/env bash
# The windows against convert on the same job: GIF Best Quality of a segment at a given rate and
# width. The windows are the offscreen program driven as a user drives it (Convert, then Run in
# the output window); convert is the command line. Both times are wall clock, whole runs, and
# both GIFs are compared.
#
# usage: bench/windows_vs_convert.sh [CLIP START END IPS WIDTH [BUILD_DIR]]
# defaults: the shared car clip, 0 to 10 s, 10 images/s, 320 wide, build/release.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
clip=${1:-$here/../../shared/testdata/real/intel_car-detection.mp4}
start=${2:-0} end=${3:-10} ips=${4:-10} width=${5:-320}
build=${6:-$here/../build/release}
framewick=$build/app/Framewick
timing=$build/tests/ui/output/window_convert_timing
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

read -r windowSeconds size < <("$timing" "$clip" "$start" "$end" "$ips" "$width" "$work/windows")
t0=$(now)
"$framewick" convert "$clip" --start "$start" --end "$end" --ips "$ips" --size "$size" --format animated-gif \
    --gif-quality best --out-dir "$work/convert" --overwrite yes --quiet >/dev/null
t1=$(now)
convertSeconds=$(echo "$t1 - $t0" | bc -l)

echo "clip $(basename "$clip"), $start-$end s, $ips images/s, $size, GIF Best Quality"
printf "windows (Convert -> Run -> file): %.2f s\n" "$windowSeconds"
printf "convert:                          %.2f s\n" "$convertSeconds"
if cmp -s "$work/windows/"*.gif "$work/convert/"*.gif; then
    echo "same bytes"
else
    echo "the GIFs differ"
fi
