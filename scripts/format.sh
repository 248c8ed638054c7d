#!/usr/bin/env bash
# Formats the C++ sources with .clang-format (pinned to clang-format 14, Debian 12's).
# --check lists the files that drift and fails without touching them.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${CLANG_FORMAT:-clang-format-14}
command -v "$tool" >/dev/null || { echo "format: $tool not found (apt-get install clang-format-14)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    drift=()
    for f in "${files[@]}"; do
        "$tool" --dry-run --Werror "$f" >/dev/null 2>&1 || drift+=("$f")
    done
    if [ ${#drift[@]} -gt 0 ]; then
        printf 'format: %s drifts from .clang-format\n' "${drift[@]}" >&2
        echo "format: run scripts/format.sh (or the 'format' target) to rewrite them" >&2
        exit 1
    fi
    exit 0
fi
"$tool" -i "${files[@]}"
