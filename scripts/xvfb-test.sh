# Sourced by ./test: a private X server with a window manager for the run, on which the suites
# that drive windows with keys and mouse (GoogleTest suites named "...X") run.
#   kwe_xvfb_start DIR   starts Xvfb on a free display number (the server picks it: -displayfd)
#                        and openbox on it, logs in DIR; exports KWE_X_DISPLAY (":N") for the X
#                        suites only (the other suites stay on the offscreen platform). Returns
#                        non-zero (with the logs) when the server or the window manager does not
#                        start.
#   kwe_xvfb_stop        stops openbox and Xvfb by their own process ids and waits for their end.

KWE_XVFB_PID=""
KWE_OPENBOX_PID=""

kwe_x_alive() {
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] && ! awk '{ exit ($3 == "Z") ? 0 : 1 }' "/proc/$1/stat" 2>/dev/null
}

kwe_xvfb_start() {
  local dir waited display=""
  dir="$(realpath -m "$1")"
  rm -rf "$dir"
  mkdir -p "$dir"
  # The display number is written by the server itself once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" \
    >"$dir/xvfb.log" 2>&1 </dev/null &
  KWE_XVFB_PID=$!
  waited=0
  while ! grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
    if ! kwe_x_alive "$KWE_XVFB_PID" || [ "$waited" -ge 300 ]; then
      echo "Xvfb did not start:" >&2
      cat "$dir/xvfb.log" >&2 2>/dev/null || true
      kwe_xvfb_stop
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  display=$(head -1 "$dir/display")
  display=":$display"
  # openbox runs its start-up command once it manages the screen.
  DISPLAY="$display" openbox --sm-disable --startup "touch $dir/openbox.ready" >"$dir/openbox.log" 2>&1 </dev/null &
  KWE_OPENBOX_PID=$!
  waited=0
  while [ ! -e "$dir/openbox.ready" ]; do
    if ! kwe_x_alive "$KWE_OPENBOX_PID" || [ "$waited" -ge 300 ]; then
      echo "openbox did not start on $display:" >&2
      cat "$dir/openbox.log" >&2 2>/dev/null || true
      kwe_xvfb_stop
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export KWE_X_DISPLAY="$display"
  echo "Xvfb: $display with openbox (pids $KWE_XVFB_PID, $KWE_OPENBOX_PID)"
}

kwe_xvfb_stop() {
  local pid waited
  for pid in "$KWE_OPENBOX_PID" "$KWE_XVFB_PID"; do
    [ -n "$pid" ] || continue
    kill -TERM "$pid" 2>/dev/null || true
    waited=0
    while kwe_x_alive "$pid" && [ "$waited" -lt 100 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    kwe_x_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
  done
  KWE_OPENBOX_PID=""
  KWE_XVFB_PID=""
  unset KWE_X_DISPLAY
}
