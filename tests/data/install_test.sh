#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the program, a valid desktop entry whose actions are
# the program's four capture commands, the icon in the hicolor theme, the bus activation file.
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
echo "installed and valid"
