#!/usr/bin/env bash
# Side-by-side conversion of one clip segment to an animated GIF by `Framewick convert` (Best
# Quality with and without dither and "Smaller file", Windows 256 Colors), by FFmpeg's two-stage
# palette recipes, by gifsicle -O3 over the tuned recipe's file and by gifski (FFmpeg's frames
# at the same times and size as PNG, then gifski at its default quality). Prints one Markdown
# table row per tool: wall time, CPU time (user + system, the steadier figure on a shared
# machine), peak memory, file size, frames, and quality as the mean PSNR and SSIM of every GIF
# frame against the source frames at the same times and size.
#
# usage: bench/compare.sh CLIP START END IPS WIDTH [FRAMEWICK]
#   START, END  seconds or hh:mm:ss[.mmm]
#   IPS         images per second; frames line up with FFmpeg's fps filter when IPS divides
#               the clip's frame rate or is at least that rate (every frame taken)
#   WIDTH       output width; the height keeps the clip's aspect (even)
# Then the same frames for every tool (bench/same_frames.sh): the scores that compare colours
# and compression alone.
#   GIFSKI  path of a gifski binary (default: gifski on the PATH); skipped with a note if absent.
# Needs ffmpeg, ffprobe and GNU time (/usr/bin/time); gifsicle and gifski are optional. Bench
# only, not a build dependency.
set -euo pipefail

clip=$1 start=$2 end=$3 ips=$4 width=$5
framewick=${6:-$(dirname "$0")/../build/release/app/Framewick}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read -r vw vh rate < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,avg_frame_rate \
    -of default=nw=1:nk=1 "$clip" | tr "\n" " "; echo)
height=$(( (width * vh / vw + 1) / 2 * 2 ))
secs() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$1"; }
s=$(secs "$start") e=$(secs "$end")
fps_rate=$(awk -v r="$rate" 'BEGIN { split(r, a, "/"); print (a[2] ? a[1] / a[2] : a[1]) }')
if awk -v i="$ips" -v f="$fps_rate" 'BEGIN { exit !(i >= f) }'; then fpsfilter="" ; else fpsfilter="fps=$ips,"; fi
delay=$(awk -v i="$ips" -v f="$fps_rate" 'BEGIN { r = (i < f ? i : f); printf "%.2f", 1 / r }')

# Reference frames: the source at the same times, scaled with Lanczos to the same size.
ffmpeg -v error -ss "$s" -to "$e" -i "$clip" -vf "${fpsfilter}scale=$width:$height:flags=lanczos" \
    -pix_fmt rgb24 -c:v ffv1 "$work/ref.mkv"
# Taking fewer images than the clip has frames, the program picks its frames by its own step
# rule, which is often the neighbour of the one FFmpeg's fps filter picks (at 10 of 25 images
# per second every other image): compared at the same time, such a frame measures motion, not
# colours. The "matched" columns compare each GIF frame with the nearest of the three source
# pictures around its time (for every tool alike; with every frame taken, only the one at its
# time). They are given against two references: the source scaled in YUV before the conversion
# to RGB (FFmpeg's path, the reference above) and scaled in RGB after it (the program's path);
# the two scalings alone differ by about 34 dB on grainy video, so each favours its own tool.
ffmpeg -v error -ss "$s" -to "$e" -i "$clip" -vf "scale=$width:$height:flags=lanczos" \
    -pix_fmt rgb24 -c:v ffv1 "$work/all_yuv.mkv"
ffmpeg -v error -ss "$s" -to "$e" -i "$clip" \
    -vf "format=rgb24,scale=$width:$height:flags=lanczos+accurate_rnd+full_chroma_int" \
    -pix_fmt rgb24 -c:v ffv1 "$work/all_rgb.mkv"
if [ -n "$fpsfilter" ]; then neighbours="-1 0 1"; step="$fps_rate/$ips"; else neighbours="0"; step=1; fi

# Per-frame scores of a GIF against the reference frames round(i * step) + d; prints the PSNR of
# the mean of each frame's lowest error and the mean SSIM of those frames.
matched() { # gif, shift, reference
    local d a="[0:v]format=rgb24" files=() ssims=()
    [ "$2" -lt 0 ] && a="$a,trim=start_frame=$(( -$2 ))"
    for d in $neighbours; do
        local pick="select='eq(n\\,max(0\\,round((selected_n+$(( $2 > 0 ? $2 : 0 )))*$step)+($d)))'"
        ffmpeg -nostats -v error -i "$1" -i "$3" -lavfi \
            "$a,setpts=N/TB,split[a1][a2];[1:v]format=rgb24,$pick,setpts=N/TB,split[b1][b2];[a1][b1]psnr=stats_file=$work/p$d.txt:shortest=1[o1];[a2][b2]ssim=stats_file=$work/s$d.txt:shortest=1[o2]" \
            -map "[o1]" -f null - -map "[o2]" -f null - 2>/dev/null
        files+=("$work/p$d.txt") ssims+=("$work/s$d.txt")
    done
    awk -v k="${#files[@]}" '
        FNR == 1 { file++ }
        { for (i = 1; i <= NF; i++) { split($i, kv, ":"); v[kv[1]] = kv[2] } }
        file <= k { n = v["n"]; m = v["mse_avg"]; if (!(n in mse) || m < mse[n]) { mse[n] = m; best[n] = file } }
        file > k { n = v["n"]; if (best[n] == file - k) ssim[n] = v["All"] }
        END { for (n in mse) { s += mse[n]; q += ssim[n]; c++ }
              printf "%.2f | %.4f", (s / c > 0 ? 10 * log(255 * 255 / (s / c)) / log(10) : 99), q / c }
    ' "${files[@]}" "${ssims[@]}"
}

score() { # gif, shift (frames the GIF starts late against the reference), filter
    local a="[0:v]format=rgb24" b="[1:v]format=rgb24"
    if [ "$2" -gt 0 ]; then b="$b,trim=start_frame=$2"; elif [ "$2" -lt 0 ]; then a="$a,trim=start_frame=$(( -$2 ))"; fi
    ffmpeg -nostats -i "$1" -i "$work/ref.mkv" \
        -lavfi "$a,setpts=N/TB[a];$b,setpts=N/TB[b];[a][b]$3=shortest=1" -f null - 2>&1
}

measure() { # name, output gif, command...
    local name=$1 out=$2
    shift 2
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { echo "| $name | failed: $(tail -1 "$work/err.txt") |"; return; }
    local wall cpu rss size frames psnr ssim
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$work/time.txt")
    size=$(( $(stat -c %s "$out") / 1024 ))
    frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$out")
    # Frames are matched by position after the best shift of up to 6 frames: the program paces
    # by the whole-number frame rate, so on a 29.83 fps clip its segment can start a few frames
    # before FFmpeg's (the quality of a shifted frame would measure motion, not the palette).
    local best_shift=0 best=-1 shift p
    for shift in $(seq -6 6); do
        p=$(score "$out" "$shift" psnr | sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | tail -1)
        [ "$p" = inf ] && p=99
        if awk -v a="${p:-0}" -v b="$best" 'BEGIN { exit !(a > b) }'; then best=$p best_shift=$shift; fi
    done
    psnr=$best
    ssim=$(score "$out" "$best_shift" ssim | sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1)
    echo "| $name | $wall | $cpu | $rss | $size | $frames | $psnr | $ssim | $best_shift | $(matched "$out" "$best_shift" "$work/all_yuv.mkv") | $(matched "$out" "$best_shift" "$work/all_rgb.mkv") |"
}

echo "Clip $(basename "$clip") ${vw}x${vh} @ $rate fps, $start-$end, $ips images/s, output ${width}x${height}"
echo
echo "| tool | wall s | CPU s | peak MB | size KB | frames | PSNR dB | SSIM | shift | matched PSNR | matched SSIM | RGB-ref PSNR | RGB-ref SSIM |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for variant in "best" "best --no-dither" "best --optimize" "win256"; do
    dir="$work/fw_${variant// /}"
    mkdir -p "$dir"
    # shellcheck disable=SC2086 # the variant carries its options
    measure "Framewick convert --gif-quality $variant" "$dir/$(basename "${clip%.*}").gif" \
        "$framewick" convert "$clip" --start "$start" --end "$end" --ips "$ips" --size "${width}x${height}" \
        --gif-quality $variant --delay "$delay" --out-dir "$dir" --overwrite yes --quiet
done
measure "ffmpeg palettegen + paletteuse" "$work/ff1.gif" \
    ffmpeg -v error -y -ss "$s" -to "$e" -i "$clip" \
    -vf "${fpsfilter}scale=$width:$height:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse" "$work/ff1.gif"
measure "ffmpeg stats_mode=diff + bayer:5 rectangle" "$work/ff2.gif" \
    ffmpeg -v error -y -ss "$s" -to "$e" -i "$clip" \
    -vf "${fpsfilter}scale=$width:$height:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle" "$work/ff2.gif"
# The tuned recipe's file through gifsicle's strongest lossless optimiser (time of gifsicle alone).
if command -v gifsicle >/dev/null; then
    measure "gifsicle -O3 on the tuned recipe's file" "$work/ff2o.gif" gifsicle -O3 "$work/ff2.gif" -o "$work/ff2o.gif"
fi
gifski=${GIFSKI:-$(command -v gifski || true)}
if [ -n "$gifski" ] && [ -x "$gifski" ]; then
    # Timed together: FFmpeg decodes and scales to PNG files, gifski encodes them.
    mkdir -p "$work/png"
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    measure "gifski 1.7 (FFmpeg's frames as PNG)" "$work/gifski.gif" bash -c \
        'ffmpeg -v error -y -ss "$1" -to "$2" -i "$3" -vf "$4scale=$5:$6:flags=lanczos" "$7/png/f%05d.png" \
         && "$8" --quiet --fps "$9" --width "$5" -o "$7/gifski.gif" "$7"/png/f*.png' \
        gifski "$s" "$e" "$clip" "$fpsfilter" "$width" "$height" "$work" "$gifski" "$ips"
else
    echo
    echo "(gifski not found: set GIFSKI to its binary for its row)"
fi

echo
GIFSKI=$gifski "$(dirname "$0")/same_frames.sh" "$clip" "$start" "$end" "$ips" "$width" "$framewick"
