# A private Wayland session: a headless compositor (sway, GNOME Shell or KWin) with Xwayland, a
# session bus of its own, the screenshot portal and its backend, run by scripts/with-wayland
# inside mount and PID namespaces of its own. Everything lives on a tmpfs over /tmp that only the
# session sees (the wlroots portal always writes /tmp/out.png, Xwayland's sockets live there), and
# everything ends with the session: the kernel ends every process of a PID namespace when its
# first one ends.
# shellcheck shell=bash

# The unprivileged account that runs the session (sway refuses to run as root). Created on first
# use.
WAYLAND_USER=${LUMISNAP_WAYLAND_USER:-lumisnap-wayland}

wayland_log() { echo "with-wayland: $*" >&2; }

# With LUMISNAP_WAYLAND_VERBOSE=1, says how long each step of the start took.
WAYLAND_T0=$(date +%s%N)
wayland_step() {
  [ "${LUMISNAP_WAYLAND_VERBOSE:-0}" = 1 ] || return 0
  echo "with-wayland: $(( ($(date +%s%N) - WAYLAND_T0) / 1000000 )) ms: $*" >&2
}

# The account exists (created as a system user with no login shell when missing).
wayland_ensure_user() {
  id -u "$WAYLAND_USER" >/dev/null 2>&1 && return 0
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    "$WAYLAND_USER" >/dev/null 2>&1 || id -u "$WAYLAND_USER" >/dev/null 2>&1
}

# as_session_user COMMAND...: runs COMMAND as the session's account, with the environment as it is.
as_session_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${WAYLAND_UID:-}" ]; then
    setpriv --reuid="$WAYLAND_UID" --regid="$WAYLAND_GID" --init-groups -- "$@"
  else
    "$@"
  fi
}

# wait_until SECONDS COMMAND...: polls COMMAND every 20 ms until it succeeds; fails at the deadline.
wait_until() {
  local deadline=$(($(date +%s%N) + ${1%.*} * 1000000000))
  shift
  while ! "$@" >/dev/null 2>&1; do
    [ "$(date +%s%N)" -gt "$deadline" ] && return 1
    sleep 0.02
  done
}

# wait_while_running SECONDS PID COMMAND...: as wait_until, failing at once when PID has ended.
wait_while_running() {
  local seconds=$1 pid=$2 deadline
  deadline=$(($(date +%s%N) + seconds * 1000000000))
  shift 2
  while ! "$@" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$(date +%s%N)" -gt "$deadline" ] && return 1
    sleep 0.02
  done
}

# Sets up the namespace's private places: /tmp (a fresh tmpfs), the runtime dir and a HOME.
# Exports XDG_RUNTIME_DIR, HOME and WAYLAND_DIR.
wayland_prepare_dirs() {
  # A checkout (and so its build) or a working folder under /tmp stays in sight: the host's /tmp
  # is kept aside and their top folders are bound into the fresh one.
  local checkout keep=() place
  checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  for place in "$checkout" "$PWD"; do
    case "$place" in /tmp/?*) place=${place#/tmp/} && keep+=("${place%%/*}") ;; esac
  done
  if [ ${#keep[@]} -gt 0 ]; then
    mkdir -p /run/lumisnap-host-tmp && mount --bind /tmp /run/lumisnap-host-tmp || return 1
  fi
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /tmp || return 1
  for place in "${keep[@]}"; do
    mkdir -p "/tmp/$place" && mount --bind "/run/lumisnap-host-tmp/$place" "/tmp/$place" || return 1
  done
  WAYLAND_DIR=/tmp/lumisnap-wayland
  mkdir -p "$WAYLAND_DIR" /tmp/runtime /tmp/home /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
  if [ -n "${WAYLAND_UID:-}" ]; then chown "$WAYLAND_UID:$WAYLAND_GID" /tmp/runtime /tmp/home; fi
  chmod 700 /tmp/runtime
  export XDG_RUNTIME_DIR=/tmp/runtime HOME=/tmp/home WAYLAND_DIR
  export XDG_CONFIG_HOME=/tmp/home/.config XDG_DATA_HOME=/tmp/home/.local/share
  export XDG_CACHE_HOME=/tmp/home/.cache XDG_STATE_HOME=/tmp/home/.local/state
  unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SWAYSOCK DBUS_SYSTEM_BUS_ADDRESS XDG_SESSION_ID
  unset QT_QPA_PLATFORM GDK_BACKEND
}

# wayland_start_session_bus SERVICE...: a session bus that can start only the named services (from
# /usr/share/dbus-1/services), so that nothing else of the machine's desktop starts on it.
wayland_start_session_bus() {
  local services=$WAYLAND_DIR/services name
  mkdir -p "$services"
  for name in "$@"; do
    [ -f "/usr/share/dbus-1/services/$name.service" ] && cp "/usr/share/dbus-1/services/$name.service" "$services/"
  done
  cat >"$WAYLAND_DIR/session-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  chmod -R a+rX "$WAYLAND_DIR"
  as_session_user dbus-daemon --config-file="$WAYLAND_DIR/session-bus.conf" --fork --nopidfile \
    >/dev/null || return 1
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  wait_until 5 test -S "$XDG_RUNTIME_DIR/bus"
}

# A system bus of the session's own (GNOME Shell asks it for logind, accounts and the like, and
# copes with finding none of them there). Exports DBUS_SYSTEM_BUS_ADDRESS.
wayland_start_system_bus() {
  cat >"$WAYLAND_DIR/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$WAYLAND_DIR/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$WAYLAND_DIR/system-bus.conf" --fork --nopidfile >/dev/null || return 1
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WAYLAND_DIR/system-bus"
  wait_until 5 test -S "$WAYLAND_DIR/system-bus"
}

# The Xwayland display that the compositor started in our private /tmp, once it answers.
# Exports DISPLAY (and XAUTHORITY where the compositor made one).
wayland_find_xwayland() {
  local seconds=$1 deadline sock auth
  deadline=$(($(date +%s%N) + seconds * 1000000000))
  while :; do
    for sock in /tmp/.X11-unix/X*; do
      [ -S "$sock" ] || continue
      export DISPLAY=":${sock##*/X}"
      for auth in "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* "$XDG_RUNTIME_DIR"/xauth_* "$XDG_RUNTIME_DIR"/kwin*xauth*; do
        [ -f "$auth" ] && export XAUTHORITY=$auth
      done
      as_session_user xdpyinfo >/dev/null 2>&1 && return 0
    done
    [ "$(date +%s%N)" -gt "$deadline" ] && return 1
    kill -0 "$WAYLAND_COMPOSITOR_PID" 2>/dev/null || return 1
    sleep 0.02
  done
}

# The screenshot portal answers on the session bus (activating it and its backend), and it is
# served by a backend: the frontend only offers the interface when a backend for this desktop
# provides it.
wayland_portal_has_screenshot() {
  gdbus introspect --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop 2>/dev/null | grep -q 'interface org.freedesktop.portal.Screenshot'
}

wayland_wait_for_portal() {
  # Activation passes the bus's environment on: give it the session's.
  as_session_user dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY \
    XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR HOME >/dev/null 2>&1
  wait_until 20 as_session_user bash -c "$(declare -f wayland_portal_has_screenshot); wayland_portal_has_screenshot"
}

# wayland_set_screenshot_permission yes|no: the permission store's answer for programs that run
# on the host (app id ""), so that the portal asks no one.
wayland_set_screenshot_permission() {
  as_session_user gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
    screenshot true screenshot '' "['$1']" >/dev/null
}

# --- sway ------------------------------------------------------------------------------------

wayland_start_sway() {
  local size=$1
  cat >"$WAYLAND_DIR/sway.conf" <<CONF
output HEADLESS-1 mode ${size} position 0 0 bg #2e3440 solid_color
xwayland force
default_border none
default_floating_border none
focus_follows_mouse no
CONF
  chmod a+r "$WAYLAND_DIR/sway.conf"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    as_session_user sway -c "$WAYLAND_DIR/sway.conf" >"$WAYLAND_DIR/compositor.log" 2>&1 &
  WAYLAND_COMPOSITOR_PID=$!
  if ! wait_while_running 10 "$WAYLAND_COMPOSITOR_PID" test -S "$XDG_RUNTIME_DIR/wayland-1"; then
    wayland_log "sway did not start:"
    tail -n 20 "$WAYLAND_DIR/compositor.log" >&2
    return 1
  fi
  export WAYLAND_DISPLAY=wayland-1 XDG_CURRENT_DESKTOP=sway
  wait_until 5 bash -c 'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock' || return 1
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
  export SWAYSOCK
  # The wlroots portal needs pipewire, even for screenshots.
  as_session_user pipewire >"$WAYLAND_DIR/pipewire.log" 2>&1 &
  wait_until 5 test -S "$XDG_RUNTIME_DIR/pipewire-0" || wayland_log "pipewire did not start"
  [ -z "${WAYLAND_SECOND_OUTPUT:-}" ] || wayland_add_sway_output "$size" "$WAYLAND_SECOND_OUTPUT"
}

# wayland_add_sway_output FIRST_SIZE WxH@SCALE: a second headless output, HEADLESS-2, of that
# mode and scale, right of the first one with their tops aligned.
wayland_add_sway_output() {
  local first=$1 mode=${2%@*} scale=1
  [[ $2 == *@* ]] && scale=${2#*@}
  as_session_user swaymsg create_output >/dev/null || { wayland_log "sway could not add an output"; return 1; }
  as_session_user swaymsg output HEADLESS-2 pos "${first%x*}" 0 res "$mode" scale "$scale" bg '#3b4252' solid_color \
    >/dev/null || { wayland_log "sway could not set up HEADLESS-2 as $2"; return 1; }
}

# --- GNOME Shell -----------------------------------------------------------------------------

wayland_start_gnome() {
  local size=$1
  # Stale logind state of the machine must not be taken for a running systemd.
  if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd || return 1; fi
  wayland_start_system_bus || return 1
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome
  # No screen lock, no banners (the shell would say in one that locking needs a display manager,
  # and keep it up while no one uses the keyboard or mouse) and no animations.
  as_session_user gsettings set org.gnome.desktop.screensaver lock-enabled false
  as_session_user gsettings set org.gnome.desktop.notifications show-banners false
  wayland_step "GNOME settings"
  as_session_user gnome-shell --headless --virtual-monitor "$size" --wayland --wayland-display wayland-1 \
    >"$WAYLAND_DIR/compositor.log" 2>&1 &
  WAYLAND_COMPOSITOR_PID=$!
  if ! wait_while_running 30 "$WAYLAND_COMPOSITOR_PID" test -S "$XDG_RUNTIME_DIR/wayland-1"; then
    wayland_log "GNOME Shell did not start:"
    tail -n 20 "$WAYLAND_DIR/compositor.log" >&2
    return 1
  fi
  export WAYLAND_DISPLAY=wayland-1
  # Ready once the shell serves its screenshot interface (the portal's backend uses it).
  if ! wait_while_running 30 "$WAYLAND_COMPOSITOR_PID" as_session_user gdbus introspect --session --dest org.gnome.Shell.Screenshot \
    --object-path /org/gnome/Shell/Screenshot; then
    wayland_log "GNOME Shell did not get ready:"
    tail -n 20 "$WAYLAND_DIR/compositor.log" >&2
    return 1
  fi
  wayland_step "GNOME Shell's screenshot interface"
  # It ends its start in the overview; leave it then, as a user would.
  local shell=(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method)
  if ! wait_while_running 30 "$WAYLAND_COMPOSITOR_PID" \
    as_session_user bash -c '"$@" | grep -q true' - "${shell[@]}" org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive; then
    wayland_log "GNOME Shell did not finish its start"
    return 1
  fi
  as_session_user "${shell[@]}" org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
}

# --- KWin ------------------------------------------------------------------------------------

wayland_start_kwin() {
  local size=$1 w=${1%x*} h=${1#*x}
  # kwin_wayland carries a file capability; a copy keeps its name (KWin reads its own name) and
  # drops the capability, which an unprivileged account could not use in a namespace anyway.
  mkdir -p "$WAYLAND_DIR/bin"
  cp /usr/bin/kwin_wayland "$WAYLAND_DIR/bin/kwin_wayland"
  chmod a+rx "$WAYLAND_DIR/bin" "$WAYLAND_DIR/bin/kwin_wayland"
  export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
  # KWin grants org.kde.KWin.ScreenShot2 and its fake input interface to the programs whose desktop
  # entries ask for them, matching the caller's executable with the entry's Exec.
  local program i=0 applications=$XDG_DATA_HOME/applications
  as_session_user mkdir -p "$applications"
  for program in ${WAYLAND_KWIN_SCREENSHOT_PROGRAMS:-}; do
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
      "${program##*/}" "$(readlink -f "$program")" >"$applications/lumisnap-wayland-screenshot-$i.desktop"
    i=$((i + 1))
  done
  chmod -R a+rX "$applications"
  as_session_user "$WAYLAND_DIR/bin/kwin_wayland" --virtual --width "$w" --height "$h" --xwayland \
    --socket wayland-1 >"$WAYLAND_DIR/compositor.log" 2>&1 &
  WAYLAND_COMPOSITOR_PID=$!
  if ! wait_while_running 20 "$WAYLAND_COMPOSITOR_PID" test -S "$XDG_RUNTIME_DIR/wayland-1"; then
    wayland_log "KWin did not start:"
    tail -n 20 "$WAYLAND_DIR/compositor.log" >&2
    return 1
  fi
  export WAYLAND_DISPLAY=wayland-1
}

# --- the whole session -----------------------------------------------------------------------

# wayland_start COMPOSITOR SIZE PORTAL PERMISSION: inside the namespaces, as root of them.
# PORTAL is 1 to start the screenshot portal; PERMISSION is yes, no or "" (leave the store empty).
wayland_start() {
  local compositor=$1 size=$2 portal=$3 permission=$4
  wayland_prepare_dirs || return 1
  export XDG_SESSION_TYPE=wayland
  local services=(org.freedesktop.impl.portal.PermissionStore ca.desrt.dconf)
  if [ "$portal" = 1 ]; then
    services+=(org.freedesktop.portal.Desktop org.freedesktop.portal.Documents)
    case $compositor in
      sway) services+=(org.freedesktop.impl.portal.desktop.wlr) ;;
      gnome) services+=(org.freedesktop.impl.portal.desktop.gnome org.freedesktop.impl.portal.desktop.gtk) ;;
      kwin) services+=(org.freedesktop.impl.portal.desktop.kde) ;;
    esac
  fi
  wayland_start_session_bus "${services[@]}" || { wayland_log "could not start a session bus"; return 1; }
  wayland_step "session bus"
  case $compositor in
    sway) wayland_start_sway "$size" || return 1 ;;
    gnome) wayland_start_gnome "$size" || return 1 ;;
    kwin) wayland_start_kwin "$size" || return 1 ;;
    *) wayland_log "unknown compositor $compositor (sway, gnome or kwin)"; return 1 ;;
  esac
  wayland_step "$compositor"
  if ! wayland_find_xwayland 20; then
    wayland_log "Xwayland did not start on $compositor"
    tail -n 20 "$WAYLAND_DIR/compositor.log" >&2
    return 1
  fi
  wayland_step "Xwayland"
  if [ -n "${WAYLAND_SECOND_OUTPUT:-}" ] &&
    ! wait_until 10 as_session_user bash -c 'xrandr --listmonitors | grep -q "^Monitors: 2"'; then
    wayland_log "Xwayland does not show the second output"
    return 1
  fi
  # An absolute path: the socket is found whatever XDG_RUNTIME_DIR a program is given.
  export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  if [ -n "$permission" ]; then
    wayland_set_screenshot_permission "$permission" || { wayland_log "could not set the screenshot permission"; return 1; }
  fi
  if [ "$portal" = 1 ] && ! wayland_wait_for_portal; then
    wayland_log "the screenshot portal did not come up on $compositor"
    return 1
  fi
  wayland_step "portal"
  export LUMISNAP_WAYLAND_COMPOSITOR=$compositor LUMISNAP_WAYLAND_PORTAL=$portal
  export LUMISNAP_WAYLAND_SCREENSHOT_PERMISSION=$permission
}
