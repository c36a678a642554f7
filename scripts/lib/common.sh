# Shared by the scripts: paths, the Debian packages the project needs, and installing them.
# shellcheck shell=bash

LUMISNAP_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The private Wayland sessions of the tests (scripts/with-wayland): the compositors with Xwayland,
# the screenshot portal with each desktop's backend, their own screenshot tools, and Qt's Wayland
# platform for the tests' native windows.
LUMISNAP_WAYLAND_PACKAGES=(
  sway xwayland grim foot pipewire xdg-desktop-portal xdg-desktop-portal-wlr
  gnome-shell xdg-desktop-portal-gnome gnome-screenshot dconf-service
  kwin-wayland xdg-desktop-portal-kde
  qt6-wayland libglib2.0-bin dbus-bin util-linux passwd
)
# Everything needed to build, run and test.
LUMISNAP_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libgl-dev libegl-dev qt6-qpa-plugins qcoro-qt6-dev libqt6svg6
  libxcb1-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-randr0-dev libxcb-composite0-dev
  libxcb-xfixes0-dev libxcb-xinerama0-dev libwayland-dev wayland-protocols
  zlib1g-dev
  qt6-image-formats-plugins
  xvfb xserver-xorg-core xserver-xorg-video-dummy openbox tint2 picom xclip xdotool x11-utils
  x11-xserver-utils xauth imagemagick fonts-dejavu-core dbus-daemon
  desktop-file-utils appstream man-db python3
  xterm chromium
  "${LUMISNAP_WAYLAND_PACKAGES[@]}"
)
# Only the Debian package (scripts/package) and its test in a fresh Debian system.
LUMISNAP_PACKAGE_PACKAGES=(dpkg-dev file lintian mmdebstrap)
# Only the code checks (scripts/lint).
LUMISNAP_LINT_PACKAGES=(clang-format clang-tidy python3)
# Only the fuzzers (scripts/fuzz): clang with libFuzzer and the sanitizers' runtimes.
LUMISNAP_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Only the benchmarks' peers.
LUMISNAP_BENCH_PACKAGES=(libopencv-dev scrot flameshot dbus-bin)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whichever of the given packages are missing; `apt-get update` only when needed.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures (once) and builds the project into $1 with the remaining CMake arguments.
build_into() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$LUMISNAP_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  else
    cmake "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}
