#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the program and the module of its tray program, a
# valid desktop entry whose actions are the program's four capture commands, the icon in the
# hicolor theme, the bus activation file, valid AppStream metainfo of this version and a manual
# page that formats without a warning.
#   tests/data/install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/bin/lumisnap"
entry="$prefix/share/applications/io.lumisnap.Lumisnap.desktop"
[ -x "$program" ] || fail "no program at bin/lumisnap"
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$prefix/share/icons/hicolor/scalable/apps/io.lumisnap.Lumisnap.svg" ] || fail "no icon in hicolor"
grep -q '^Exec=.*/bin/lumisnap$' "$prefix/share/dbus-1/services/io.lumisnap.Lumisnap.service" ||
  fail "no bus activation file"

# Valid, without even a hint.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# KWin grants its screenshot and fake input interfaces to the program that the entry's Exec names
# in full.
grep -q '^Exec=/.*/bin/lumisnap$' "$entry" || fail "the entry's Exec does not name the installed program"
grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$entry" ||
  fail "the entry does not ask KWin for its screenshot interface"
grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' "$entry" ||
  fail "the entry does not ask KWin for its fake input interface"

# The entry's icon is the installed one, and its actions run the capture commands the program has.
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"
actions=$(sed -n 's/^Exec=lumisnap \(.*\)$/\1/p' "$entry" | tr '\n' ' ')
[ "$actions" = "area window full scrolling " ] || fail "actions run: $actions"
help=$("$program" --help)
for command in $actions; do
  grep -q "^  $command  " <<<"$help" || fail "the program has no command $command"
done
"$program" --version | grep -q '^lumisnap [0-9]' || fail "--version"

# The commands start without the widget and network libraries; the tray program, which needs the
# widgets, is a module the program loads from where it was installed. Without a display the tray
# program ends at once, saying so: from inside that module.
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in libQt6Widgets libQt6Network libQt6Concurrent; do
  ! grep -q "^$library\." <<<"$needed" || fail "the program links $library"
done
runtime=$(mktemp -d)
status=0
output=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" XDG_SESSION_TYPE=x11 "$program" 2>&1) || status=$?
rm -rf "$runtime"
[ "$status" = 1 ] || fail "the tray program without a display ended with $status: $output"
grep -qi 'display' <<<"$output" && ! grep -q 'tray program' <<<"$output" ||
  fail "the tray program did not start from its installed module: $output"
version=$("$program" --version | cut -d' ' -f2)

# The metainfo: valid, of this version, launching the installed entry, its screenshots from docs/.
metainfo="$prefix/share/metainfo/io.lumisnap.Lumisnap.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo"
report=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, the program's version $version"
launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$prefix/share/applications/$launched" ] || fail "the metainfo launches $launched, which is not installed"
docs="$(cd "$(dirname "$0")/../.." && pwd)/docs"
shots=$(sed -n 's|.*<image>.*/\([^/]*\)</image>.*|\1|p' "$metainfo")
[ -n "$shots" ] || fail "the metainfo shows no screenshots"
for shot in $shots; do
  [ -f "$docs/$shot" ] || fail "the metainfo shows $shot, which docs/ does not have"
done

# The manual page: where man finds it, compressed, and formatted without a warning.
page="$prefix/share/man/man1/lumisnap.1.gz"
[ -f "$page" ] || fail "no manual page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
  fail "man: $warnings"
[ -z "$warnings" ] || fail "the manual page formats with warnings: $warnings"
echo "installed and valid"
