# A private X desktop: Xvfb on a free display with openbox and, optionally, the tint2 tray host.
# shellcheck shell=bash

# start_desktop SCREEN... ; e.g. start_desktop 1920x1080 1280x1024
# Several screens are placed side by side with Xinerama. Sets DESKTOP_DISPLAY and DESKTOP_PIDS.
# LUMISNAP_DESKTOP_TRAY=1 also starts tint2.
start_desktop() {
  local screens=("$@")
  [ ${#screens[@]} -eq 0 ] && screens=(1920x1080)
  local args=(-nolisten tcp -noreset)
  local i=0
  for s in "${screens[@]}"; do
    args+=(-screen "$i" "${s}x24")
    i=$((i + 1))
  done
  [ ${#screens[@]} -gt 1 ] && args+=(+xinerama)

  local n
  for n in $(seq 90 400); do
    # A display is free when neither its lock file nor its socket exists.
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" "${args[@]}" >/dev/null 2>&1 &
    local xvfb=$!
    local tries=0
    while [ $tries -lt 100 ]; do
      if ! kill -0 "$xvfb" 2>/dev/null; then break; fi
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        DESKTOP_DISPLAY=":$n"
        DESKTOP_PIDS="$xvfb"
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
    kill "$xvfb" 2>/dev/null
  done
  echo "could not start a private X server" >&2
  return 1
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
  DESKTOP_PIDS=
}

display_reachable() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
