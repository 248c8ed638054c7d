#!/usr/bin/env bash
# The size estimate against the written size: converts one segment with `Framewick convert
# --estimate` in several formats and qualities and prints a Markdown table row for each: the
# estimate, the bytes written (summed over the numbered files) and the estimate's error.
#
# usage: bench/size_estimate.sh CLIP START END IPS WIDTH [FRAMEWICK]
#   START, END  seconds or hh:mm:ss[.mmm]; WIDTH the output width (the height keeps the aspect)
set -euo pipefail

clip=$1 start=$2 end=$3 ips=$4 width=$5
framewick=${6:-$(dirname "$0")/../build/release/app/Framewick}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read -r vw vh < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
    -of default=nw=1:nk=1 "$clip" | tr "\n" " "; echo)
height=$(( (width * vh / vw + 1) / 2 * 2 ))

echo "| clip | output | estimate B | written B | error |"
echo "|---|---|---|---|---|"
while read -r name options; do
    [ -z "$name" ] && continue
    out="$work/$name"
    mkdir -p "$out"
    # shellcheck disable=SC2086 # the options are words
    "$framewick" convert "$clip" --start "$start" --end "$end" --ips "$ips" --size "${width}x${height}" \
        $options --estimate --out-dir "$out" --overwrite yes --quiet >/dev/null 2>"$work/err.txt" \
        || { echo "| $(basename "$clip") | $name | failed: $(tail -1 "$work/err.txt") | | |"; continue; }
    estimate=$(sed -n 's/^About .* (\([0-9]*\) bytes)$/\1/p' "$work/err.txt")
    written=$(find "$out" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    error=$(awk -v e="$estimate" -v w="$written" 'BEGIN { printf "%+.1f %%", (e - w) * 100 / w }')
    echo "| $(basename "$clip") | $name | $estimate | $written | $error |"
done <<'VARIANTS'
gif-best        --gif-quality best
gif-best-smaller --gif-quality best --optimize
gif-win256      --gif-quality win256
gif-gray        --gif-quality gray --no-dither
jpg-80          --format jpg
png             --format png
wall-gif        --tvwall 3x3 --gif-quality best
wall-jpg        --tvwall 3x3 --format jpg
webp            --format webp
webp-lossless   --format webp --webp-lossless
apng            --format apng
gif-best-bounce --gif-quality best --bounce
VARIANTS
