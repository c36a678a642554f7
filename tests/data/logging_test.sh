#!/usr/bin/env bash
# The diagnostics on a real desktop: silent by default; QT_LOGGING_RULES turns on one category or
# all, and a full-screen capture then traces its region, the own windows over it and the grab's
# method. Runs inside scripts/with-desktop.
#   tests/data/logging_test.sh PROGRAM
set -euo pipefail
program=${1:?usage: logging_test.sh PROGRAM}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

capture() { # RULES: the capture's stderr
  QT_LOGGING_RULES=$1 "$program" full -o "$out/shot.png" 2>&1 >/dev/null || fail "lumisnap full with rules '$1'"
}

quiet=$(capture '')
! grep -q '^lumisnap\.' <<<"$quiet" || fail "diagnostics without being asked: $quiet"

x11=$(capture 'lumisnap.x11.debug=true')
grep -Eq '^lumisnap\.x11: grab QRect\(0,0 [0-9]+x[0-9]+\) of 0x[0-9a-f]+ through (shared memory|GetImage)$' <<<"$x11" ||
  fail "no grab method traced: $x11"
grep -q '^lumisnap\.x11: extensions: MIT-SHM' <<<"$x11" || fail "no extensions traced: $x11"
! grep -q '^lumisnap\.capture' <<<"$x11" || fail "lumisnap.capture shown when only lumisnap.x11 was asked for"

all=$(capture 'lumisnap.*.debug=true')
grep -Eq '^lumisnap\.capture: grab QRect\(.*\) of the screen: 0 own windows over it' <<<"$all" ||
  fail "no capture region traced: $all"
grep -q '^lumisnap\.x11: grab' <<<"$all" || fail "lumisnap.* left out lumisnap.x11: $all"
echo "diagnostics traced as asked"
