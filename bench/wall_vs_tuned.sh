#!/usr/bin/env bash
# Wall clock of Best Quality (`Framewick convert --gif-quality best`) against FFmpeg's tuned
# recipe (palettegen=stats_mode=diff, paletteuse with bayer:5 and rectangle diff) on the three
# segments of record of the benchmark clips, RUNS times each, alternating, and the median of
# each. TASKSET (for example "taskset -c 2,3") runs both on fewer cores: both count the cores
# they may use. OPTIONS adds to Framewick's (for example "--optimize" for Smaller file).
#
# usage: bench/wall_vs_tuned.sh CLIPS_DIR [RUNS [FRAMEWICK]]
#   CLIPS_DIR  made by ../shared/bench/make_clips.sh; with REAL=1, any folder of videos instead,
#              each converted from 0 s to its end or 10 s, 10 img/s, 320 px wide at its shown
#              aspect (rotation and pixel shape counted). Files Framewick refuses get a row
#              saying so.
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

# Runs the command and adds "wall user system" to LOG; the wall to the millisecond, which the
# hundredths of GNU time cannot give for runs of a tenth of a second.
timed() { # log command...
    local log=$1 start end
    shift
    start=$EPOCHREALTIME
    /usr/bin/time -f "%U %S" -o "$work/cpu" "$@" || return
    end=$EPOCHREALTIME
    echo "$(echo "$end - $start" | bc -l) $(cat "$work/cpu")" >>"$log"
}

segment() { # clip start end ips width height
    local clip=$1 start=$2 end=$3 ips=$4 width=$5 height=$6 fps="fps=$4," i
    [ "$ips" -ge 25 ] && fps="" # every frame
    : >"$work/fw" && : >"$work/ff"
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/out" && mkdir "$work/out"
        if ! timed "$work/fw" "${pin[@]}" "$framewick" convert "$clips/$clip" --start "$start" \
            --end "$end" --ips "$ips" --size "${width}x$height" --gif-quality best "${options[@]}" --out-dir "$work/out" \
            --overwrite yes --quiet >/dev/null 2>"$work/err"; then
            echo "refused $(tr '\n' ' ' <"$work/err")" >>"$work/fw"
            break
        fi
        if ! timed "$work/ff" "${pin[@]}" ffmpeg -v error -y -ss "$start" -to "$end" \
            -i "$clips/$clip" -vf "${fps}scale=$width:$height:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle" \
            "$work/ff.gif" 2>"$work/err" || [ ! -s "$work/ff.gif" ]; then
            # FFmpeg can fail at the trailer and still exit 0, leaving an empty file.
            echo "failed $(head -c 200 "$work/err" | tr '\n' ' ')" >>"$work/ff"
            break
        fi
    done
    if grep -q '^refused' "$work/fw"; then
        printf "| %s | refused: %s | | |\n" "$clip" "$(sed -n 's/^refused //p' "$work/fw" | head -1)"
        return
    fi
    if grep -q '^failed' "$work/ff"; then
        printf "| %s | | FFmpeg failed: %s | |\n" "$clip" "$(sed -n 's/^failed //p' "$work/ff" | head -1)"
        return
    fi
    local fw ff fwcpu ffcpu
    fw=$(awk '{ print $1 }' "$work/fw" | median) ff=$(awk '{ print $1 }' "$work/ff" | median)
    fwcpu=$(awk '{ print $2 + $3 }' "$work/fw" | median) ffcpu=$(awk '{ print $2 + $3 }' "$work/ff" | median)
    printf "| %s %s–%s s, %s img/s, %s × %s | %.3f (%.2f) | %.3f (%.2f) | %.2f × |\n" "$clip" "$start" "$end" "$ips" \
        "$width" "$height" "$fw" "$fwcpu" "$ff" "$ffcpu" "$(echo "$fw / $ff" | bc -l)"
}

# The shown size of a clip 320 px wide: sample aspect and a quarter turn counted.
shown_height() {
    ffprobe -v error -select_streams v:0 -show_entries stream=width,height,sample_aspect_ratio:stream_side_data=rotation \
        -of default=nw=1 "$1" | awk -F= '
        $1 == "width" { w = $2 } $1 == "height" { h = $2 }
        $1 == "sample_aspect_ratio" && $2 ~ /^[0-9]+:[0-9]+$/ { split($2, r, ":"); if (r[1] > 0 && r[2] > 0) w = w * r[1] / r[2] }
        $1 == "rotation" && ($2 == 90 || $2 == -90 || $2 == 270 || $2 == -270) { turn = 1 }
        END { if (!w || !h) exit 1; if (turn) { t = w; w = h; h = t }; printf "%d\n", int(320 * h / w / 2 + 0.5) * 2 }'
}

echo "| segment | Best Quality${OPTIONS:+ $OPTIONS}: wall (CPU) s | tuned recipe: wall (CPU) s | wall ratio |"
echo "|---|---|---|---|"
if [ -n "${REAL:-}" ]; then
    for path in "$clips"/*; do
        [ -f "$path" ] || continue
        codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of default=nw=1:nk=1 "$path" 2>/dev/null || true)
        if [ -z "$codec" ] || [ "$codec" = ansi ]; then
            continue # no video stream (or text read as one)
        fi
        height=$(shown_height "$path")
        end=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$path")
        end=$(awk -v d="$end" 'BEGIN { printf "%.3f\n", (d + 0 > 0 && d < 10) ? d : 10 }')
        segment "$(basename "$path")" 0 "$end" 10 320 "$height"
    done
    exit 0
fi
segment clip_a.mp4 10 20 10 320 180
segment clip_c.webm 5 15 10 640 480
segment clip_b.avi 5 10 30 640 360
