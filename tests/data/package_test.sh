#!/usr/bin/env bash
# The Debian package on a fresh Debian 12: `apt-get install ./lumisnap_*.deb` into a minimal system
# made by mmdebstrap from Debian's packages, then the installed program on a private desktop,
# started by the bus through its activation file: a full-screen capture, Quit, and the PNG it
# saved in Downloads checked against the screen. Also: the installed metainfo and desktop entry
# are valid, the manual page lists the bus methods the program serves, every Recommends can be
# had from Debian, and purging the package leaves none of its files. Needs root.
#   tests/data/package_test.sh lumisnap_VERSION_ARCH.deb
# The minimal system is kept as a tarball in $LUMISNAP_CACHE (default /var/cache/lumisnap) and
# made again when it is a week old.
set -euo pipefail
deb=$(realpath "${1:?usage: package_test.sh lumisnap_VERSION_ARCH.deb}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/desktop.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (chroot)"

suite=bookworm
mirror=http://deb.debian.org/debian
cache=${LUMISNAP_CACHE:-/var/cache/lumisnap}
base="$cache/$suite-minimal.tar"
if [ -z "$(find "$base" -mtime -7 2>/dev/null)" ]; then
  echo "making a minimal $suite system (mmdebstrap)" >&2
  mkdir -p "$cache"
  # dbus-daemon gives the test a session bus with service activation inside the system.
  mmdebstrap --quiet --format=tar --variant=apt --include=dbus-daemon --skip=cleanup/apt/lists "$suite" "$base.new" \
    "deb $mirror $suite main" "deb $mirror-security $suite-security main" ||
    fail "mmdebstrap could not make a $suite system"
  mv "$base.new" "$base"
fi

root=$(mktemp -d /var/tmp/lumisnap-package-test.XXXXXX)
cleanup() {
  stop_desktop 2>/dev/null || true
  # Every mount was made in a mount namespace that has ended; --one-file-system guards anyway.
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/root/"
mkdir -p "$root/tmp/.X11-unix"

# Runs a command inside the system, in namespaces of its own: its mounts and every process it
# started end with it.
in_system() {
  unshare --mount --pid --fork --kill-child --propagation private -- sh -euc '
    root=$1; shift
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive ${DISPLAY:+DISPLAY=$DISPLAY} "$@"' sh "$root" "$@"
}

in_system apt-get update -qq || fail "apt-get update in the new system"
log="$root/root/apt.log"
in_system apt-get install -y --no-install-recommends "./root/$(basename "$deb")" >"$log" 2>&1 ||
  { cat "$log" >&2; fail "apt-get install ./$(basename "$deb")"; }
[ -x "$root/usr/bin/lumisnap" ] || fail "no /usr/bin/lumisnap"

# Recommends, each clause by one of its alternatives that Debian has.
recommends=$(dpkg-deb --field "$deb" Recommends)
[ -n "$recommends" ] || fail "the package recommends nothing"
IFS=',' read -ra clauses <<<"$recommends"
for clause in "${clauses[@]}"; do
  found=
  IFS='|' read -ra alternatives <<<"$clause"
  for alternative in "${alternatives[@]}"; do
    name=$(echo "$alternative" | awk '{print $1}')
    in_system apt-cache show "$name" >/dev/null 2>&1 && found=$name && break
  done
  [ -n "$found" ] || fail "Debian $suite has none of the recommended $clause"
done

# The installed metadata.
report=$(appstreamcli validate --no-net "$root/usr/share/metainfo/io.lumisnap.Lumisnap.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $report"
echo "$report" | sed 's/^/appstreamcli: /' >&2
report=$(desktop-file-validate "$root/usr/share/applications/io.lumisnap.Lumisnap.desktop" 2>&1) ||
  fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# The installed program on a private desktop whose screen shows one colour.
start_desktop 1920x1080 || fail "no private desktop"
export DISPLAY=$DESKTOP_DISPLAY
xsetroot -solid '#3366cc'
in_system dbus-run-session -- sh -euc '
  call() { dbus-send --session --print-reply --dest=io.lumisnap.Lumisnap /io/lumisnap/Lumisnap "$@"; }
  # Nothing runs yet: the bus starts the installed program for this call.
  call io.lumisnap.Lumisnap.CaptureFullScreen >/dev/null
  # The capture has landed when the recent captures can be opened (refused while there are none).
  tries=0
  until call io.lumisnap.Lumisnap.OpenRecentCaptures >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 200 ] || { echo "no capture arrived in the tray" >&2; exit 1; }
    sleep 0.1
  done
  call org.freedesktop.DBus.Introspectable.Introspect >/root/introspection.txt
  # Quit saves every unsaved capture first; the program is gone when its name is.
  call io.lumisnap.Lumisnap.Quit >/dev/null
  tries=0
  while dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:io.lumisnap.Lumisnap | grep -q "boolean true"; do
    tries=$((tries + 1))
    [ $tries -lt 200 ] || { echo "Lumisnap did not quit" >&2; exit 1; }
    sleep 0.1
  done' || fail "the installed program did not capture and quit through the bus"

shopt -s nullglob
saved=("$root"/root/Downloads/Lumisnap*.png)
[ ${#saved[@]} -eq 1 ] || fail "expected one capture in Downloads, found ${#saved[@]}"
size=$(identify -format '%wx%h' "${saved[0]}")
[ "$size" = 1920x1080 ] || fail "the capture is $size, the screen 1920x1080"
for point in 100,100 960,540 1800,1000; do
  colour=$(convert "${saved[0]}" -format "%[hex:p{$point}]" info:)
  [ "${colour:0:6}" = 3366CC ] || fail "the capture shows #$colour at $point, the screen #3366CC"
done

# The manual page lists exactly the methods the running program served, and matches --help.
methods=$(sed -n '/interface name="io.lumisnap.Lumisnap"/,/<\/interface>/s/.*<method name="\([^"]*\)".*/\1/p' \
  "$root/root/introspection.txt")
[ -n "$methods" ] || fail "the program serves no methods"
# shellcheck disable=SC2086
python3 "$here/man_page_test.py" "chroot $root /usr/bin/lumisnap" "$root/usr/share/man/man1/lumisnap.1.gz" \
  $methods || fail "the installed manual page"

# Purged, it leaves none of its files.
files=$(in_system dpkg-query -L lumisnap | while read -r f; do [ -f "$root$f" ] && echo "$f"; done)
[ -n "$files" ] || fail "dpkg lists no files of lumisnap"
in_system apt-get purge -y -qq lumisnap >/dev/null || fail "apt-get purge lumisnap"
for f in $files; do
  [ ! -e "$root$f" ] || fail "$f is left after the purge"
done
echo "installed on a fresh $suite, captured through the bus, purged"
