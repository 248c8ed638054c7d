#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need, and nothing when
# all are present. Sourced by run.sh and test.sh; usable on its own.
set -euo pipefail

FW_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-qpa-plugins
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
    libswresample4 libpostproc56 libavdevice59 libavfilter8
    libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core xvfb xauth
    fp-utils
    qt6-svg-dev dpkg-dev lintian desktop-file-utils appstream man-db
)
# Only for the fuzz targets (./test.sh --fuzz): clang and its libFuzzer and sanitizer runtimes.
FW_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# fw_missing_packages [fuzz]
fw_missing_packages() {
    local p missing=() wanted=("${FW_PACKAGES[@]}")
    if [ "${1:-}" = fuzz ]; then wanted+=("${FW_FUZZ_PACKAGES[@]}"); fi
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    echo "${missing[@]:-}"
}

# fw_install_deps [fuzz]
fw_install_deps() {
    local missing
    missing=$(fw_missing_packages "${1:-}")
    [ -z "$missing" ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "Installing missing packages: $missing" >&2
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    fw_install_deps "${1:-}"
fi
