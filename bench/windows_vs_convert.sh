#!/usr/bin/env bash
# The windows against convert on the same jobs: GIF Best Quality and numbered BMP of a segment
# at a given rate and width. The windows are the offscreen program driven as a user drives it
# (Convert, then Run in the output window; build/release/tests/ui/output/window_convert_timing);
# convert is the command line. Both times are wall clock, whole runs, and both outputs are
# compared. GIF Best Quality in the output window pauses 60 ms a frame while
# it adds the frames (a repaint the console does without); numbered BMP has no such pause.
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

job() { # name, helper format, convert options...
    local name=$1 format=$2 windowSeconds size extractSeconds runSeconds t0 t1
    shift 2
    read -r windowSeconds size extractSeconds runSeconds < <("$timing" "$clip" "$start" "$end" "$ips" "$width" \
        "$work/$format-windows" "$format")
    t0=$(now)
    "$framewick" convert "$clip" --start "$start" --end "$end" --ips "$ips" --size "$size" "$@" \
        --out-dir "$work/$format-convert" --overwrite yes --quiet >/dev/null
    t1=$(now)
    echo "clip $(basename "$clip"), $start-$end s, $ips images/s, $size, $name"
    printf "  windows (Convert -> Run -> file): %.2f s (extraction window %.2f s, output window's run %.2f s)\n" \
        "$windowSeconds" "$extractSeconds" "$runSeconds"
    printf "  convert:                          %.2f s\n" "$(echo "$t1 - $t0" | bc -l)"
    if diff -rq "$work/$format-windows" "$work/$format-convert" >/dev/null; then
        echo "  same bytes"
    else
        echo "  the outputs differ"
    fi
}

job "GIF Best Quality" gif --format animated-gif --gif-quality best
job "numbered 24-bit BMP" bmp --format bmp --bmp 24
