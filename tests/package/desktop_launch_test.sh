#!/usr/bin/env bash
# Two videos opened with Framewick through its desktop entry: the desktop expands the entry's
# Exec line once per file (%f), and each process must load its own video and keep running. A
# single-instance lock that hands the second file over, or drops it, fails here.
# usage: desktop_launch_test.sh FRAMEWICK DESKTOP_ENTRY FW_MAKE_VIDEO
set -euo pipefail
framewick=$(realpath "$1") entry=$2 make_video=$3

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A fresh user, no display: the window goes to Qt's offscreen platform.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$work/bin"
ln -s "$framewick" "$work/bin/Framewick"
export PATH=$work/bin:$PATH

files=("$work/first clip.mkv" "$work/second clip.mp4")
"$make_video" "${files[0]}" --frames 50 >/dev/null
"$make_video" "${files[1]}" --frames 50 --container mp4 --codec mpeg4 >/dev/null

exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -ra words <<<"$exec_line"
[[ " ${words[*]} " == *" %f "* ]] || fail "Exec=$exec_line takes no single file (%f)"

# Several files on one command line, as a shell gives them: the first loads in this process,
# each further one in a process of its own. The last is named like a command.
more=("$work/third clip.mkv" "$work/convert")
"$make_video" "${more[0]}" --frames 50 >/dev/null
"$make_video" "${more[1]}" --frames 50 >/dev/null

# One process per file, the file as one argument, as the desktop starts them.
for file in "${files[@]}"; do
    command=()
    for w in "${words[@]}"; do
        if [ "$w" = "%f" ]; then command+=("$file"); else command+=("$w"); fi
    done
    "${command[@]}" >"$work/out.${#pids[@]}" 2>&1 &
    pids+=($!)
done

# An ended child stays a zombie until waited for, and a zombie still answers kill -0.
alive() { [ -r "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat")" != Z ]; }

# Loaded = the decoder holds the file open. The splash shows first, for about five seconds.
holds() {
    local fd
    for fd in /proc/"$1"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
    done
    return 1
}
for i in 0 1; do
    for _ in $(seq 1 300); do
        holds "${pids[$i]}" "${files[$i]}" && break
        alive "${pids[$i]}" || fail "Framewick for ${files[$i]} ended early: $(cat "$work/out.$i")"
        sleep 0.2
    done
    holds "${pids[$i]}" "${files[$i]}" || fail "Framewick did not load ${files[$i]} within a minute"
done
for i in 0 1; do
    alive "${pids[$i]}" || fail "Framewick for ${files[$i]} ended: $(cat "$work/out.$i")"
    other=${files[$((1 - i))]}
    ! holds "${pids[$i]}" "$other" || fail "the process of ${files[$i]} also opened $other"
done

Framewick "${more[@]}" >"$work/out.more" 2>&1 &
pids+=($!)
holder() {
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        holds "$pid" "$1" && { echo "$pid"; return 0; }
    done
    return 1
}
declare -A held
for file in "${more[@]}"; do
    pid=
    for _ in $(seq 1 300); do
        pid=$(holder "$file") && break
        sleep 0.2
    done
    [ -n "$pid" ] || fail "Framewick ${more[*]} did not load $file within a minute: $(cat "$work/out.more")"
    pids+=("$pid")
    held[$pid]=$file
done
[ ${#held[@]} -eq 2 ] || fail "both files of one command line went to one process"
echo "two processes, each with its own video loaded; one command line, one process per file"
