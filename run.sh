#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts Framewick with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
fw_install_deps
cmake --preset release >/dev/null
cmake --build --preset release --target Framewick
exec ./build/release/app/Framewick "$@"
