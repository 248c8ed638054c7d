#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with CTest.
# FW_TEST_PRESETS chooses the presets (default: release, then the sanitizer build).
# ./test.sh --fuzz SECONDS instead builds the fuzz targets (clang, libFuzzer, ASan, UBSan) and
# runs each of them for SECONDS from its seed corpus; it fails on a crash, a leak or a timeout.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

if [ "${1:-}" = --fuzz ]; then
    if [[ ! "${2:-}" =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: ./test.sh [--fuzz SECONDS]" >&2
        exit 2
    fi
    fw_install_deps fuzz
    echo "== fuzz ==" >&2
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    exec fuzz/run.sh "$2"
elif [ $# -gt 0 ]; then
    echo "usage: ./test.sh [--fuzz SECONDS]" >&2
    exit 2
fi

fw_install_deps
presets=${FW_TEST_PRESETS:-"release asan"}
for preset in $presets; do
    echo "== $preset ==" >&2
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
