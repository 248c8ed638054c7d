#!/usr/bin/env bash
# Fitting under a size limit: `Framewick convert --max-size` against FFmpeg's tuned palette
# recipe scaled down by hand (10 % of each side at a time, as a user steps it) until it fits.
# Both start from the same frames: the program's own true-colour output of the segment, which
# FFmpeg gets losslessly, shown for 0.1 s each. Prints a Markdown table row per tool and
# limit: the file's size, what was changed, SSIM against those frames (every frame of the
# unchanged animation against the picture shown at its time, scaled back to the output size
# with Lanczos), the CPU time (user + system: for FFmpeg, of every try) and the tries.
#
# usage: bench/size_limit.sh CLIP START END IPS WIDTH [LIMIT...]   (default 256K 1M 5M)
# Needs ffmpeg, ffprobe and GNU time; bench only, not a build dependency.
set -euo pipefail

clip=$1 start=$2 end=$3 ips=$4 width=$5
shift 5
limits=("$@")
[ ${#limits[@]} -gt 0 ] || limits=(256K 1M 5M)
framewick=${FRAMEWICK:-$(dirname "$0")/../build/release/app/Framewick}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read -r vw vh < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
    -of default=nw=1:nk=1 "$clip" | tr "\n" " "; echo)
height=$(( (width * vh / vw + 1) / 2 * 2 ))
base=$(basename "${clip%.*}")
common=(convert "$clip" --start "$start" --end "$end" --ips "$ips" --size "${width}x${height}" --delay 0.1
        --overwrite yes --quiet)

mkdir -p "$work/bmp"
"$framewick" "${common[@]}" --format bmp --bmp 24 --out-dir "$work/bmp" >/dev/null
first=$(find "$work/bmp" -name '*.bmp' | sort | head -1)
digits=$(( $(basename "$first" .bmp | wc -c) - 1 - ${#base} ))
frames="$work/bmp/${base}%0${digits}d.bmp"
ffmpeg -v error -framerate 10 -i "$frames" -pix_fmt rgb24 -c:v ffv1 "$work/frames.mkv"

bytes() { # K or M suffix, 1024-based
    awk -v s="$1" 'BEGIN { n = s + 0; u = toupper(substr(s, length(s))); if (u == "K") n *= 1024; else if (u == "M") n *= 1048576; printf "%d", n }'
}
ssim() { # gif: each picture shown at the frames' times, back at the output size
    ffmpeg -nostats -i "$1" -i "$work/frames.mkv" -lavfi \
        "[0:v]fps=10,scale=$width:$height:flags=lanczos,format=rgb24,setpts=N/TB[a];[1:v]format=rgb24,setpts=N/TB[b];[a][b]ssim=shortest=1" \
        -f null - 2>&1 | sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
}
cpu() { awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$1"; }

echo "Clip $(basename "$clip"), $start-$end, $ips images/s, ${width}x${height}: $(find "$work/bmp" -name '*.bmp' | wc -l) frames"
echo
echo "| limit | tool | size KB | changed | SSIM | CPU s | tries |"
echo "|---|---|---|---|---|---|---|"
for limit in none "${limits[@]}"; do
    # Framewick: Best Quality, fitted by the program.
    out="$work/fw_$limit"
    mkdir -p "$out"
    args=()
    [ "$limit" = none ] || args=(--max-size "$limit")
    if /usr/bin/time -v -o "$work/time.txt" "$framewick" "${common[@]}" --gif-quality best "${args[@]}" \
        --out-dir "$out" >/dev/null 2>"$work/err.txt"; then
        changed=$(sed -n 's/^Fitted under [^:]*: //p' "$work/err.txt")
        echo "| $limit | Framewick best | $(( $(stat -c %s "$out/$base.gif") / 1024 )) | ${changed:-nothing} | $(ssim "$out/$base.gif") | $(cpu "$work/time.txt") | 1 |"
    else
        echo "| $limit | Framewick best | – | $(tail -1 "$work/err.txt") | | $(cpu "$work/time.txt") | 1 |"
    fi

    # FFmpeg's tuned recipe, one size step smaller at a time until the file fits.
    max=$([ "$limit" = none ] && echo 999999999999 || bytes "$limit")
    tries=0 total=0 fitted=""
    for percent in 100 90 80 70 60 50 40 30 20 10; do
        tries=$((tries + 1))
        gif="$work/ff_${limit}_$percent.gif"
        /usr/bin/time -v -o "$work/time.txt" ffmpeg -v error -framerate 10 -i "$frames" -vf \
            "scale=w='round(iw*$percent/100)':h='round(ih*$percent/100)':flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle" \
            "$gif"
        total=$(awk -v a="$total" -v b="$(cpu "$work/time.txt")" 'BEGIN { printf "%.2f", a + b }')
        if [ "$(stat -c %s "$gif")" -le "$max" ]; then fitted=$percent; break; fi
    done
    if [ -n "$fitted" ]; then
        what=$([ "$fitted" = 100 ] && echo nothing || echo "$fitted % size")
        echo "| $limit | ffmpeg tuned recipe | $(( $(stat -c %s "$gif") / 1024 )) | $what | $(ssim "$gif") | $total | $tries |"
    else
        echo "| $limit | ffmpeg tuned recipe | – | does not fit at 10 % size | | $total | $tries |"
    fi
done
