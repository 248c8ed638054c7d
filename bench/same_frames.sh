#!/usr/bin/env bash
# The colour reduction alone: Best Quality, "Smaller file" and the peers on the very same frames.
# The frames are the program's own true-colour output of the segment (`--format bmp --bmp 24`,
# so pacing, decoding and scaling are the program's); FFmpeg gets them losslessly and only
# reduces colours; gifsicle -O3 optimises the tuned recipe's file; gifski (when found) gets the
# same frames as PNG at several of its quality levels, so that sizes can be compared at equal
# SSIM. Every GIF is scored against those frames: PSNR, SSIM, and PSNR after a 7 x 7
# box blur of both pictures ("smooth PSNR": the error a viewer sees from a distance, where
# banding shows and fine dither noise does not), plus the file size.
#
# usage: bench/same_frames.sh CLIP START END IPS WIDTH [FRAMEWICK]
#   GIFSKI      path of a gifski binary (default: gifski on the PATH); its rows are skipped with a
#               note when there is none. GIFSKI_QUALITIES: its --quality levels (default 100 90 80 70 50).
# Needs ffmpeg and ffprobe; gifsicle and gifski are optional. Bench only, not a build dependency.
set -euo pipefail

clip=$1 start=$2 end=$3 ips=$4 width=$5
framewick=${6:-$(dirname "$0")/../build/release/app/Framewick}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read -r vw vh < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
    -of default=nw=1:nk=1 "$clip" | tr "\n" " "; echo)
height=$(( (width * vh / vw + 1) / 2 * 2 ))
base=$(basename "${clip%.*}")
common=(convert "$clip" --start "$start" --end "$end" --ips "$ips" --size "${width}x${height}" --overwrite yes --quiet)

mkdir -p "$work/bmp"
"$framewick" "${common[@]}" --format bmp --bmp 24 --out-dir "$work/bmp" >/dev/null
first=$(find "$work/bmp" -name '*.bmp' | sort | head -1)
digits=$(( $(basename "$first" .bmp | wc -c) - 1 - ${#base} ))
ffmpeg -v error -framerate 10 -i "$work/bmp/${base}%0${digits}d.bmp" -pix_fmt rgb24 -c:v ffv1 "$work/frames.mkv"

score() { # gif, filter, extra filters on both inputs
    ffmpeg -nostats -i "$1" -i "$work/frames.mkv" -lavfi \
        "[0:v]format=rgb24$3,setpts=N/TB[a];[1:v]format=rgb24$3,setpts=N/TB[b];[a][b]$2=shortest=1" -f null - 2>&1
}
row() { # name, gif
    local psnr ssim smooth
    psnr=$(score "$2" psnr "" | sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | tail -1)
    ssim=$(score "$2" ssim "" | sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1)
    smooth=$(score "$2" psnr ",format=gbrp,avgblur=sizeX=3,format=rgb24" | sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | tail -1)
    echo "| $1 | $(( $(stat -c %s "$2") / 1024 )) | $psnr | $ssim | $smooth | $(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$2") |"
}

echo "Clip $(basename "$clip"), $start-$end, $ips images/s, ${width}x${height}: $(find "$work/bmp" -name '*.bmp' | wc -l) frames"
echo
echo "| tool | size KB | PSNR dB | SSIM | smooth PSNR dB | frames |"
echo "|---|---|---|---|---|---|"
for variant in "best" "best --no-dither" "best --optimize"; do
    dir="$work/fw_${variant// /}"
    mkdir -p "$dir"
    # shellcheck disable=SC2086 # the variant carries its options
    "$framewick" "${common[@]}" --gif-quality $variant --out-dir "$dir" >/dev/null
    row "Framewick --gif-quality $variant" "$dir/$base.gif"
done
ffmpeg -v error -i "$work/frames.mkv" -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$work/ff1.gif"
row "ffmpeg palettegen + paletteuse" "$work/ff1.gif"
ffmpeg -v error -i "$work/frames.mkv" \
    -vf "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle" "$work/ff2.gif"
row "ffmpeg stats_mode=diff + bayer:5 rectangle" "$work/ff2.gif"
if command -v gifsicle >/dev/null; then
    gifsicle -O3 "$work/ff2.gif" -o "$work/ff2o.gif"
    row "gifsicle -O3 on the tuned recipe's file" "$work/ff2o.gif"
fi
gifski=${GIFSKI:-$(command -v gifski || true)}
if [ -n "$gifski" ] && [ -x "$gifski" ]; then
    mkdir -p "$work/png"
    ffmpeg -v error -i "$work/frames.mkv" "$work/png/f%05d.png"
    for q in ${GIFSKI_QUALITIES:-100 90 80 70 50}; do
        "$gifski" --quiet --fps 10 --width "$width" --quality "$q" -o "$work/gifski$q.gif" "$work"/png/f*.png
        row "gifski 1.7 --quality $q" "$work/gifski$q.gif"
    done
else
    echo
    echo "(gifski not found: set GIFSKI to its binary for its rows)"
fi
