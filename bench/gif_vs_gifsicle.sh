#!/usr/bin/env bash
# Compares our animated GIF writer with "gifsicle -O3" on the same colour-reduced frames.
#
#   bench/gif_vs_gifsicle.sh [--dir FRAMES_DIR | --video FILE [N [WxH]] | --synthetic [N [WxH]]] [RUNS]
#
# Our driver (gif_bench_cli, built with the "bench" preset) reduces every frame once, writes
# the frames whole ("plain.gif", own table per frame) and writes our finished file
# ("ours.gif": compacted, shared table). gifsicle then optimises plain.gif. Sizes in bytes,
# times as the median of RUNS (default 5) in milliseconds.
# gifsicle is a benchmark-only tool: apt-get install gifsicle (not part of scripts/deps.sh).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
cli="${GIF_BENCH_CLI:-$here/build/bench/bench/gif/gif_bench_cli}"
[[ -x "$cli" ]] || { echo "build it first: cmake --preset bench && cmake --build --preset bench --target gif_bench_cli" >&2; exit 1; }
command -v gifsicle >/dev/null || { echo "gifsicle is not installed (apt-get install gifsicle)" >&2; exit 1; }

source_args=(--synthetic 100 320x180)
case "${1:-}" in
--dir) source_args=(--dir "$2"); shift 2 ;;
--video) source_args=(--video "$2" "${3:-100}" "${4:-320x180}"); shift $(( $# >= 4 ? 4 : $# )) ;;
--synthetic) source_args=(--synthetic "${2:-100}" "${3:-320x180}"); shift $(( $# >= 3 ? 3 : $# )) ;;
esac
runs="${1:-5}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

ours_ms=()
gifsicle_ms=()
for ((r = 0; r < runs; r++)); do
    line="$("$cli" "${source_args[@]}" "$work/plain.gif" "$work/ours.gif")"
    compact="$(sed -E 's/.*compact_ms ([0-9.]+).*/\1/' <<<"$line")"
    save="$(sed -E 's/.*save_ms ([0-9.]+).*/\1/' <<<"$line")"
    ours_ms+=("$(awk -v a="$compact" -v b="$save" 'BEGIN { printf "%.1f", a + b }')")
    start="$(now_ms)"
    gifsicle -O3 "$work/plain.gif" -o "$work/gifsicle.gif"
    end="$(now_ms)"
    gifsicle_ms+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')")
done

echo "source:          ${source_args[*]}"
echo "driver:          $line"
printf 'plain (input):   %10d bytes\n' "$(stat -c %s "$work/plain.gif")"
printf 'ours:            %10d bytes  %8s ms (compact + shared table + save, median of %d)\n' \
    "$(stat -c %s "$work/ours.gif")" "$(printf '%s\n' "${ours_ms[@]}" | median)" "$runs"
printf 'gifsicle -O3:    %10d bytes  %8s ms (whole process, median of %d)\n' \
    "$(stat -c %s "$work/gifsicle.gif")" "$(printf '%s\n' "${gifsicle_ms[@]}" | median)" "$runs"
if [[ -n "${GIF_BENCH_KEEP:-}" ]]; then
    mkdir -p "$GIF_BENCH_KEEP"
    cp "$work"/*.gif "$GIF_BENCH_KEEP"/
fi
