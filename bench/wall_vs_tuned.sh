#!/usr/bin/env bash
# Wall clock of Best Quality (`Framewick convert --gif-quality best`) against FFmpeg's tuned
# recipe (palettegen=stats_mode=diff, paletteuse with bayer:5 and rectangle diff) on the three
# segments of record of the benchmark clips, RUNS times each, alternating, and the median of
# each. TASKSET (for example "taskset -c 2,3") runs both on fewer cores: both count the cores
# they may use. OPTIONS adds to Framewick's (for example "--optimize" for Smaller file).
#
# usage: bench/wall_vs_tuned.sh CLIPS_DIR [RUNS [FRAMEWICK]]
#   CLIPS_DIR  made by ../shared/bench/make_clips.sh
# Needs ffmpeg and GNU time (/usr/bin/time). Bench only.
set -euo pipefail

clips=${1:?usage: bench/wall_vs_tuned.sh CLIPS_DIR [RUNS [FRAMEWICK]]}
runs=${2:-5}
framewick=${3:-$(dirname "$0")/../build/release/app/Framewick}
read -r -a pin <<<"${TASKSET:-}"
read -r -a options <<<"${OPTIONS:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

segment() { # clip start end ips width height
    local clip=$1 start=$2 end=$3 ips=$4 width=$5 height=$6 fps="fps=$4," i
    [ "$ips" -ge 25 ] && fps="" # every frame
    : >"$work/fw" && : >"$work/ff"
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/out" && mkdir "$work/out"
        /usr/bin/time -f "%e %U %S" -a -o "$work/fw" "${pin[@]}" "$framewick" convert "$clips/$clip" --start "$start" \
            --end "$end" --ips "$ips" --size "${width}x$height" --gif-quality best "${options[@]}" --out-dir "$work/out" \
            --overwrite yes --quiet >/dev/null
        /usr/bin/time -f "%e %U %S" -a -o "$work/ff" "${pin[@]}" ffmpeg -v error -y -ss "$start" -to "$end" \
            -i "$clips/$clip" -vf "${fps}scale=$width:$height:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle" \
            "$work/ff.gif"
    done
    local fw ff fwcpu ffcpu
    fw=$(awk '{ print $1 }' "$work/fw" | median) ff=$(awk '{ print $1 }' "$work/ff" | median)
    fwcpu=$(awk '{ print $2 + $3 }' "$work/fw" | median) ffcpu=$(awk '{ print $2 + $3 }' "$work/ff" | median)
    printf "| %s %s–%s s, %s img/s, %s × %s | %.2f (%.2f) | %.2f (%.2f) | %.2f × |\n" "$clip" "$start" "$end" "$ips" \
        "$width" "$height" "$fw" "$fwcpu" "$ff" "$ffcpu" "$(echo "$fw / $ff" | bc -l)"
}

echo "| segment | Best Quality${OPTIONS:+ $OPTIONS}: wall (CPU) s | tuned recipe: wall (CPU) s | wall ratio |"
echo "|---|---|---|---|"
segment clip_a.mp4 10 20 10 320 180
segment clip_c.webm 5 15 10 640 480
segment clip_b.avi 5 10 30 640 360
