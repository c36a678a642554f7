# A private X desktop: Xvfb on a free display with openbox and, optionally, the tint2 tray host.
# shellcheck shell=bash

# start_desktop SCREEN... ; e.g. start_desktop 1920x1080 1280x1024
# One screen runs on Xvfb. Several screens run on Xorg's dummy driver with Xinerama, placed
# side by side left to right (Xvfb's own Xinerama stacks every screen at the origin). Screens
# given with their place, WxH+X+Y (e.g. 1920x1080+0+0 1280x1024+1920+200), run on one dummy card
# as RandR outputs, as a laptop beside a monitor does; the first is the primary.
# Sets DESKTOP_DISPLAY and DESKTOP_PIDS, and exports DBUS_SESSION_BUS_ADDRESS of the desktop's own
# session bus. LUMISNAP_DESKTOP_TRAY=1 also starts tint2.
start_desktop() {
  local screens=("$@")
  [ ${#screens[@]} -eq 0 ] && screens=(1920x1080)

  # The server picks a free display itself and writes its number to -displayfd once it accepts
  # connections: no race with other desktops starting at the same moment.
  DESKTOP_DIR=$(mktemp -d /tmp/lumisnap-desktop.XXXXXX)
  DESKTOP_PIDS=
  # The bus first, so that everything on this desktop talks to it and never to the user's own.
  if ! start_session_bus "$DESKTOP_DIR"; then
    echo "could not start a private session bus" >&2
    stop_desktop
    return 1
  fi
  local ready="$DESKTOP_DIR/display"
  local placed=0
  case "${screens[*]}" in *+*) placed=1 ;; esac
  if [ $placed = 1 ]; then
    write_randr_xorg_config "$DESKTOP_DIR/xorg.conf" "${screens[@]}"
    Xorg -displayfd 3 -noreset -nolisten tcp -config "$DESKTOP_DIR/xorg.conf" \
      -logfile "$DESKTOP_DIR/Xorg.log" -novtswitch -sharevts 3>"$ready" >/dev/null 2>&1 &
  elif [ ${#screens[@]} -eq 1 ]; then
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${screens[0]}x24" 3>"$ready" >/dev/null 2>&1 &
  else
    write_dummy_xorg_config "$DESKTOP_DIR/xorg.conf" "${screens[@]}"
    Xorg -displayfd 3 -noreset -nolisten tcp -config "$DESKTOP_DIR/xorg.conf" \
      -logfile "$DESKTOP_DIR/Xorg.log" -novtswitch -sharevts 3>"$ready" >/dev/null 2>&1 &
  fi
  local server=$!
  DESKTOP_PIDS="$DESKTOP_PIDS $server"

  local tries=0 n=
  while [ $tries -lt 200 ]; do
    n=$(head -n 1 "$ready" 2>/dev/null)
    [ -n "$n" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
    tries=$((tries + 1))
  done
  if [ -z "$n" ]; then
    echo "could not start a private X server" >&2
    stop_desktop
    return 1
  fi

  DESKTOP_DISPLAY=":$n"
  if [ $placed = 1 ] && ! place_randr_outputs ":$n" "${screens[@]}"; then
    echo "could not place the screens ${screens[*]}" >&2
    stop_desktop
    return 1
  fi
  DISPLAY=":$n" openbox >/dev/null 2>&1 &
  DESKTOP_PIDS="$DESKTOP_PIDS $!"
  if [ "${LUMISNAP_DESKTOP_TRAY:-0}" = 1 ]; then
    DISPLAY=":$n" tint2 >/dev/null 2>&1 &
    DESKTOP_PIDS="$DESKTOP_PIDS $!"
  fi
  wait_for_window_manager ":$n"
}

# start_session_bus DIR: a private session bus in DIR, without service activation, so that nothing
# of the machine's own session (accessibility bus, other programs' services) starts on it. Adds the
# daemon to DESKTOP_PIDS and exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  local dir=$1
  cat >"$dir/session-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/session-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  local pid
  pid=$(dbus-daemon --config-file="$dir/session-bus.conf" --fork --nopidfile --print-pid) || return 1
  DESKTOP_PIDS="$DESKTOP_PIDS $pid"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/session-bus"
}

# write_dummy_xorg_config FILE SCREEN... : one dummy card and screen per size, each right of the
# one before, joined by Xinerama. The modelines only need to be self-consistent.
write_dummy_xorg_config() {
  local file=$1
  shift
  {
    cat <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
  Option "Xinerama" "on"
EndSection
CONF
    local i=0 size w h layout=""
    for size in "$@"; do
      w=${size%x*}
      h=${size#*x}
      local clock=$(( (w + 64) * (h + 8) * 30 / 1000000 + 1 ))
      cat <<CONF
Section "Device"
  Identifier "Card$i"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "Monitor$i"
  HorizSync 1.0-10000.0
  VertRefresh 1.0-1000.0
  Modeline "${w}x${h}" $clock $w $((w + 16)) $((w + 32)) $((w + 64)) $h $((h + 2)) $((h + 4)) $((h + 8))
EndSection
Section "Screen"
  Identifier "Screen$i"
  Device "Card$i"
  Monitor "Monitor$i"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "${w}x${h}"
    Virtual $w $h
  EndSubSection
EndSection
CONF
      if [ $i -eq 0 ]; then
        layout="  Screen 0 \"Screen0\" 0 0"
      else
        layout="$layout
  Screen $i \"Screen$i\" RightOf \"Screen$((i - 1))\""
      fi
      i=$((i + 1))
    done
    printf 'Section "ServerLayout"\n  Identifier "Layout"\n%s\nEndSection\n' "$layout"
  } >"$file"
}

# write_randr_xorg_config FILE SCREEN... : one dummy card whose root window holds every screen
# given as WxH+X+Y; place_randr_outputs then turns its outputs into those screens.
write_randr_xorg_config() {
  local file=$1
  shift
  local size w h x y width=0 height=0
  for size in "$@"; do
    IFS='x+' read -r w h x y <<<"$size"
    [ $((x + w)) -gt $width ] && width=$((x + w))
    [ $((y + h)) -gt $height ] && height=$((y + h))
  done
  cat >"$file" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "Card0"
  Driver "dummy"
  VideoRam 512000
EndSection
Section "Monitor"
  Identifier "Monitor0"
  HorizSync 1.0-10000.0
  VertRefresh 1.0-1000.0
EndSection
Section "Screen"
  Identifier "Screen0"
  Device "Card0"
  Monitor "Monitor0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $width $height
  EndSubSection
EndSection
CONF
}

# place_randr_outputs DISPLAY SCREEN... : output DUMMYi shows the i-th screen (WxH+X+Y).
place_randr_outputs() {
  local display=$1
  shift
  local i=0 size w h x y mode clock
  for size in "$@"; do
    IFS='x+' read -r w h x y <<<"$size"
    mode="lumisnap-${w}x${h}"
    clock=$(( (w + 64) * (h + 8) * 60 / 1000000 + 1 ))
    DISPLAY=$display xrandr --newmode "$mode" $clock $w $((w + 16)) $((w + 32)) $((w + 64)) \
      $h $((h + 2)) $((h + 4)) $((h + 8)) 2>/dev/null # already there for an earlier screen
    DISPLAY=$display xrandr --addmode "DUMMY$i" "$mode" || return 1
    DISPLAY=$display xrandr --output "DUMMY$i" --mode "$mode" --pos "${x}x${y}" || return 1
    i=$((i + 1))
  done
  DISPLAY=$display xrandr --output DUMMY0 --primary
  return 0
}

# Waits (at most 5 s) until a window manager has announced itself on the display.
wait_for_window_manager() {
  local tries=0
  while [ $tries -lt 100 ]; do
    xprop -display "$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
    tries=$((tries + 1))
  done
}

# Safe under `set -e`: the processes it ends report their signal, which is not a failure here.
stop_desktop() {
  local pid
  for pid in ${DESKTOP_PIDS:-}; do kill "$pid" 2>/dev/null || true; done
  for pid in ${DESKTOP_PIDS:-}; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${DESKTOP_DIR:-}" ]; then rm -rf "$DESKTOP_DIR"; fi
  DESKTOP_DIR=
  DESKTOP_PIDS=
}

display_reachable() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# tray_icon_shown PID: whether the process PID has an icon docked in the tray host's panel (a
# window of that process, by _NET_WM_PID, among the panel's descendants). Uses DISPLAY.
tray_icon_shown() {
  local panel id
  for panel in $(xdotool search --class tint2 2>/dev/null); do
    for id in $(xwininfo -tree -id "$panel" 2>/dev/null | grep -oE '^ +0x[0-9a-f]+' | sort -u); do
      xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qE "= $1\$" && return 0
    done
  done
  return 1
}
