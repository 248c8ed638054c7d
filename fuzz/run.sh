#!/usr/bin/env bash
# Runs the fuzz targets of the fuzz build (build/fuzz) for SECONDS each, one after another and
# at low priority, from their seed corpus (fuzz/corpus/TARGET) and what earlier runs added
# (build/fuzz/runs/corpus/TARGET). Fails when any of them finds a crash, a leak, a timeout or
# runs out of memory; the input is kept in build/fuzz/runs/findings and the log beside it.
# build/fuzz/runs/history.log gets a line per target and run: how long it ran and what it found.
# usage: fuzz/run.sh SECONDS [TARGET...]   (default: every fuzz/*_fuzzer.cpp)
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/fuzz/fuzz
runs=$root/build/fuzz/runs
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$root"/fuzz/*_fuzzer.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$runs/findings"
failed=()
for target in "${targets[@]}"; do
    corpus=$runs/corpus/$target
    mkdir -p "$corpus"
    # The targets that write files do it in memory where they can.
    scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "$runs")/fw-fuzz-$target.XXXXXX")
    dictionary=()
    if [ -f "$root/fuzz/$target.dict" ]; then dictionary=("-dict=$root/fuzz/$target.dict"); fi
    log=$runs/$target.log
    echo "== $target: ${seconds} s ==" >&2
    started=$(date +%s)
    if TMPDIR=$scratch nice -n 10 "$bin/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$runs/findings/$target-" "${dictionary[@]}" \
        "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
        outcome="nothing found"
        grep -E '^Done|stat::number_of_executed_units|stat::peak_rss_mb' "$log" >&2 || true
    else
        outcome="FAILED"
        echo "$target FAILED (log: $log)" >&2
        tail -n 60 "$log" >&2
        failed+=("$target")
    fi
    # One line per run in the history, which the logs of later runs do not overwrite.
    units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log")
    echo "$(date -u +%FT%TZ) $target $(( $(date +%s) - started )) s, ${units:-?} inputs, slowest ${slowest:-?} s: $outcome" \
        >>"$runs/history.log"
    rm -rf "$scratch"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz targets with findings: ${failed[*]}" >&2
    exit 1
fi
