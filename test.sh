#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with CTest.
# FW_TEST_PRESETS chooses the presets (default: release, then the sanitizer build).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
fw_install_deps
presets=${FW_TEST_PRESETS:-"release asan"}
for preset in $presets; do
    echo "== $preset ==" >&2
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
