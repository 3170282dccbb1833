# Shared by the scripts: configure and build one configuration; start a
# private X server.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# build_config BUILD_DIR [cmake options...]
build_config() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# start_xvfb NAME: a private Xvfb at 1280 x 1024 (never a display someone
# else owns), DISPLAY set to it. OpenGL is not forced onto a renderer: the
# programs choose their renderer and formats as they do for users (on Xvfb
# Mesa draws with its software renderer either way).
# XVFB_PID is its process; stop_xvfb ends it.
XVFB_PID=""
start_xvfb() {
  XVFB_FD_FILE="$(mktemp)"
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$XVFB_FD_FILE" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    if [ -s "$XVFB_FD_FILE" ]; then break; fi
    sleep 0.1
  done
  if [ ! -s "$XVFB_FD_FILE" ]; then echo "$1: Xvfb did not start" >&2; exit 1; fi
  export DISPLAY=":$(head -n1 "$XVFB_FD_FILE" | tr -d '[:space:]')"
  unset LIBGL_ALWAYS_SOFTWARE
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=""
  [ -n "${XVFB_FD_FILE:-}" ] && rm -f "$XVFB_FD_FILE"
  return 0
}

# start_sway: a headless Wayland compositor of the tests' own (sway on
# wlroots' headless backend, drawing with pixman, one 1280 x 1024 output, no
# XWayland). sway refuses to run as root: it runs as "nobody" in a folder of
# its own; root clients still reach its socket. The tests find it through
# EMBERHALL_TEST_WAYLAND_DISPLAY (the socket's path) and EMBERHALL_TEST_SWAYSOCK
# (its IPC socket). stop_sway ends it.
SWAY_PID=""
SWAY_DIR=""
start_sway() {
  SWAY_DIR="$(mktemp -d)"
  chmod 755 "$SWAY_DIR"
  mkdir "$SWAY_DIR/run"
  chown nobody:nogroup "$SWAY_DIR/run"
  chmod 700 "$SWAY_DIR/run"
  printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n' > "$SWAY_DIR/config"
  chmod 644 "$SWAY_DIR/config"
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$SWAY_DIR" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$SWAY_DIR/run" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$SWAY_DIR/config" >"$SWAY_DIR/log" 2>&1 &
  SWAY_PID=$!
  for _ in $(seq 1 100); do
    if [ -S "$SWAY_DIR/run/wayland-1" ] && ls "$SWAY_DIR"/run/sway-ipc.*.sock >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  if [ ! -S "$SWAY_DIR/run/wayland-1" ]; then
    echo "scripts: sway did not start:" >&2
    cat "$SWAY_DIR/log" >&2
    exit 1
  fi
  export EMBERHALL_TEST_WAYLAND_DISPLAY="$SWAY_DIR/run/wayland-1"
  EMBERHALL_TEST_SWAYSOCK="$(ls "$SWAY_DIR"/run/sway-ipc.*.sock | head -n1)"
  export EMBERHALL_TEST_SWAYSOCK
}

stop_sway() {
  if [ -n "$SWAY_PID" ]; then kill "$SWAY_PID" 2>/dev/null || true; wait "$SWAY_PID" 2>/dev/null || true; fi
  SWAY_PID=""
  [ -n "$SWAY_DIR" ] && rm -rf "$SWAY_DIR"
  SWAY_DIR=""
  return 0
}

# The sanitizer settings of the ASan + UBSan configuration's runs. g++ 12's
# sanitizer runtime takes some heap blocks for glibc's old dynamic TLS header
# when they happen to sit at a certain page offset, and its leak checker then
# crashes at exit ("Tracer caught signal 11") in a run that leaks nothing:
# intercept_tls_get_addr=0 keeps it from reading those blocks.
use_sanitizer_options() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

# start_wine PREFIX: a Wine prefix of the build's own (made on first use),
# its server started, and no prompts for the .NET or HTML runtimes.
# A server that a Wine program starts itself (Debian's wineserver wrapper
# gives it -p0) ends as soon as no program runs, taking the desktop and the
# services with it, and the next program races that shutdown; so a server
# kept 30 seconds after the last program is started for the run. No second
# server starts while one runs: wineboot returns while the server it started
# still winds down the new prefix (the desktop, services and menus; the
# registry is written at its end), so that one is waited for, and one that
# an earlier run left behind is ended.
start_wine() {
  export WINEPREFIX="$1" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
  else
    wineserver -k >/dev/null 2>&1 || true
  fi
  wineserver -w
  if ! wineserver --persistent=30; then
    echo "start_wine: no Wine server of its own for $WINEPREFIX" >&2
    exit 1
  fi
}

stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  return 0
}
