# A private X desktop: Xvfb on a free display with openbox and, optionally, the tint2 tray host.
# shellcheck shell=bash

# start_desktop SCREEN... ; e.g. start_desktop 1920x1080 1280x1024
# One screen runs on Xvfb. Several screens run on Xorg's dummy driver with Xinerama, placed
# side by side left to right (Xvfb's own Xinerama stacks every screen at the origin).
# Sets DESKTOP_DISPLAY and DESKTOP_PIDS. LUMISNAP_DESKTOP_TRAY=1 also starts tint2.
start_desktop() {
  local screens=("$@")
  [ ${#screens[@]} -eq 0 ] && screens=(1920x1080)

  local n
  for n in $(seq 90 400); do
    # A display is free when neither its lock file nor its socket exists.
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    local server
    if [ ${#screens[@]} -eq 1 ]; then
      Xvfb ":$n" -nolisten tcp -noreset -screen 0 "${screens[0]}x24" >/dev/null 2>&1 &
      server=$!
    else
      local dir
      dir=$(mktemp -d /tmp/lumisnap-desktop.XXXXXX)
      DESKTOP_DIR=$dir
      write_dummy_xorg_config "$dir/xorg.conf" "${screens[@]}"
      Xorg ":$n" -noreset -nolisten tcp -config "$dir/xorg.conf" -logfile "$dir/Xorg.log" \
        -novtswitch -sharevts >/dev/null 2>&1 &
      server=$!
    fi
    local tries=0
    while [ $tries -lt 200 ]; do
      if ! kill -0 "$server" 2>/dev/null; then break; fi
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        DESKTOP_DISPLAY=":$n"
        DESKTOP_PIDS="$server"
        DISPLAY=":$n" openbox >/dev/null 2>&1 &
        DESKTOP_PIDS="$DESKTOP_PIDS $!"
        if [ "${LUMISNAP_DESKTOP_TRAY:-0}" = 1 ]; then
          DISPLAY=":$n" tint2 >/dev/null 2>&1 &
          DESKTOP_PIDS="$DESKTOP_PIDS $!"
        fi
        wait_for_window_manager ":$n"
        return 0
      fi
      sleep 0.05
      tries=$((tries + 1))
    done
    kill "$server" 2>/dev/null
  done
  echo "could not start a private X server" >&2
  return 1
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

# Waits (at most 5 s) until a window manager has announced itself on the display.
wait_for_window_manager() {
  local tries=0
  while [ $tries -lt 100 ]; do
    xprop -display "$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
    tries=$((tries + 1))
  done
}

stop_desktop() {
  local pid
  for pid in $DESKTOP_PIDS; do kill "$pid" 2>/dev/null; done
  for pid in $DESKTOP_PIDS; do wait "$pid" 2>/dev/null; done
  [ -n "${DESKTOP_DIR:-}" ] && rm -rf "$DESKTOP_DIR"
  DESKTOP_DIR=
  DESKTOP_PIDS=
}

display_reachable() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
