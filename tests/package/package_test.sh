#!/usr/bin/env bash
# Checks of the built Debian package, one per call, on the package as it ships.
# usage: package_test.sh CHECK DEB APP_ID VERSION HELP_FROM_BIN
#   CHECK: control | contents | runs | lintian | desktop | metainfo | manual
# Exits 77 (skipped) when a tool the check needs is missing; ./test.sh installs them all.
set -euo pipefail
check=$1 deb=$2 id=$3 version=$4 help_from_bin=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
    command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed (scripts/deps.sh installs it)"; exit 77; }
}
need dpkg-deb
[ -f "$deb" ] || fail "no package at $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg-deb -x "$deb" "$tree"

case $check in
control)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = framewick ] || fail "Package: $(field Package)"
    [[ "$(field Version)" == "$version"-* ]] || fail "Version: $(field Version), not $version-N"
    [ "$(field Section)" = video ] || fail "Section: $(field Section)"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
    depends=$(field Depends)
    entries=$(tr ',' '\n' <<<"$depends" | sed 's/^ //')
    # Found by dpkg-shlibdeps in the program itself, with the versions it needs.
    for lib in libavcodec libavformat libavutil libswscale libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 \
               libpng16 libjpeg62-turbo libtiff6 libc6 libstdc++6; do
        grep -qE "^${lib//+/\\+}[0-9a-z.-]* \(>= " <<<"$entries" ||
            fail "Depends lacks a versioned $lib: $depends"
    done
    [[ "$depends" == *qt6-qpa-plugins* ]] || fail "Depends lacks the Qt platform plugins: $depends"
    [[ "$(field Recommends)" == *xchm* ]] || fail "Recommends lacks xchm: $(field Recommends)"
    ;;
contents)
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#/$##' >"$work/list"
    expected=(
        ./usr/bin/Framewick
        ./usr/share/framewick/help/Help.CHM
        ./usr/share/framewick/help/index.html
        ./usr/share/framewick/help/style.css
        ./usr/share/applications/"$id".desktop
        ./usr/share/metainfo/"$id".metainfo.xml
        ./usr/share/icons/hicolor/scalable/apps/"$id".svg
        ./usr/share/man/man1/Framewick.1.gz
        ./usr/share/doc/framewick/copyright
        ./usr/share/doc/framewick/changelog.Debian.gz
    )
    for side in 16 22 24 32 48 64 128 256; do
        expected+=(./usr/share/icons/hicolor/${side}x${side}/apps/"$id".png)
    done
    for path in "${expected[@]}"; do
        grep -qxF "$path" "$work/list" || fail "missing $path"
    done
    # Nothing outside /usr, and none of the setup's own layout.
    if grep -v -e '^\.$' -e '^\./usr$' -e '^\./usr/' "$work/list"; then fail "files outside /usr"; fi
    if grep -e FramewickSetup -e Sweepwick -e LibAV -e Setup.ini "$work/list"; then fail "setup files in the package"; fi
    # Every PNG is as large as its folder says: width and height from the IHDR chunk.
    for side in 16 22 24 32 48 64 128 256; do
        png=$tree/usr/share/icons/hicolor/${side}x${side}/apps/$id.png
        read -r w h < <(od -An -j16 -N8 -tu1 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
        [ "$w $h" = "$side $side" ] || fail "$png is ${w}x${h}"
    done
    grep -q '<svg' "$tree/usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"
    ;;
runs)
    program=$tree/usr/bin/Framewick
    [ "$("$program" --version)" = "Framewick $version" ] || fail "--version says: $("$program" --version)"
    # The setup's $ORIGIN/LibAV stays out of the installed program.
    if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then fail "the installed program carries a search path"; fi
    # Where the Help button looks when no help file lies beside the program.
    [ -f "$tree/usr/bin/$help_from_bin/Help.CHM" ] || fail "no Help.CHM at bin/$help_from_bin"
    ;;
lintian)
    need lintian
    # The first upload of a package closes no bug report: lintian's one expected warning.
    lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs --display-info "$deb" ||
        fail "lintian found errors or warnings"
    ;;
desktop)
    need desktop-file-validate
    out=$(desktop-file-validate "$tree/usr/share/applications/$id.desktop" 2>&1) || fail "$out"
    [ -z "$out" ] || fail "$out"
    ;;
metainfo)
    need appstreamcli
    appstreamcli validate --no-net "$tree/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli"
    grep -q "<release version=\"$version\"" "$tree/usr/share/metainfo/$id.metainfo.xml" || fail "no release $version"
    ;;
manual)
    need man
    page=$tree/usr/share/man/man1/Framewick.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || fail "man: $warnings"
    text=$(LC_ALL=C MANWIDTH=200 man -E ascii -l "$page" 2>/dev/null | sed 's/.\x08//g')
    # Every option the program knows is in the page.
    options=$("$tree/usr/bin/Framewick" convert --help | grep -oE '^  --[a-z-]+' | tr -d ' ')
    [ -n "$options" ] || fail "convert --help lists no option"
    for option in $options --version --verbose; do
        grep -qe "$option" <<<"$text" || fail "the manual lacks $option"
    done
    for command in info convert; do
        grep -qe "Framewick $command" <<<"$text" || fail "the manual lacks the $command command"
    done
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "package $check: ok"
