#!/usr/bin/env bash
# Installs what is missing, builds an optimised build and runs every benchmark
# (or those named: scripts/bench.sh geometry grid_store). Extra Google
# Benchmark flags go in BENCH_FLAGS.
#
# The Terminal's benchmarks compare it with peer terminals (urxvt from
# rxvt-unicode, st from stterm), which draw on an X server: Xvfb with openbox,
# started here on a free display that the benchmarks find in MARQUELL_PEER_DISPLAY, with
# a session bus of its own (dbus-daemon), as every desktop has one, whose address they
# find in MARQUELL_PEER_BUS; MARQUELL_PEER_BUS=none runs them without a session bus.
# When the peers cannot be installed, their benchmarks say so and are skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/deps.sh" rxvt-unicode stterm xvfb openbox x11-utils dbus ||
  echo "bench: the peer terminals (rxvt-unicode, stterm, xvfb, openbox, dbus) could not be installed; their benchmarks are skipped"
mkdir -p "$root/build"
"$root/scripts/build.sh" "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=ON
# The programs installed as the package installs them, stripped: the start's benchmark execs the installed one.
rm -rf "$root/build/bench/installed"
DESTDIR=$root/build/bench/installed cmake --install "$root/build/bench" --prefix /usr --strip >"$root/build/bench/install.log" 2>&1 ||
  { cat "$root/build/bench/install.log"; exit 1; }
export MARQUELL_START_PROGRAM=$root/build/bench/installed/usr/bin/Marquell
export QT_QPA_PLATFORM=offscreen

xvfb_pid=""
wm_pid=""
bus_pid=""
stop_xvfb() {
  for pid in $bus_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
}
trap stop_xvfb EXIT
if command -v Xvfb >/dev/null 2>&1; then
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 -dpi 96 3>"$displayfile" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
  if [ -s "$displayfile" ]; then
    export MARQUELL_PEER_DISPLAY=":$(head -n1 "$displayfile")"
    # A window manager on that display, as on a user's desktop: every
    # program's window is managed by it alike.
    if command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1; then
      DISPLAY=$MARQUELL_PEER_DISPLAY openbox --sm-disable >/dev/null 2>&1 &
      wm_pid=$!
      for _ in $(seq 200); do
        DISPLAY=$MARQUELL_PEER_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
      done
      DISPLAY=$MARQUELL_PEER_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        echo "bench: openbox did not take the peer display; the peer terminals run without a window manager"
    else
      echo "bench: no openbox; the peer terminals run without a window manager"
    fi
    # The desktop's session bus, one for every program of the run; the
    # services it starts (the accessibility bus) see the display.
    if [ "${MARQUELL_PEER_BUS:-}" = none ]; then
      echo "bench: MARQUELL_PEER_BUS=none: the peer terminals run without a session bus"
    elif command -v dbus-daemon >/dev/null 2>&1; then
      busfile=$(mktemp)
      DISPLAY=$MARQUELL_PEER_DISPLAY dbus-daemon --session --nofork --print-address=3 3>"$busfile" 2>/dev/null &
      bus_pid=$!
      for _ in $(seq 200); do [ -s "$busfile" ] && break; sleep 0.05; done
      if [ -s "$busfile" ]; then
        export MARQUELL_PEER_BUS=$(head -n1 "$busfile")
      else
        export MARQUELL_PEER_BUS=none
        echo "bench: the session bus did not start; the peer terminals run without one"
      fi
      rm -f "$busfile"
    else
      export MARQUELL_PEER_BUS=none
      echo "bench: no dbus-daemon; the peer terminals run without a session bus"
    fi
  else
    echo "bench: Xvfb did not start; the peer terminals' benchmarks are skipped"
  fi
  rm -f "$displayfile"
else
  echo "bench: no Xvfb; the peer terminals' benchmarks are skipped"
fi

cd "$root/build/bench/bench"
if (($#)); then names=("$@"); else names=(); for b in bench_*; do names+=("${b#bench_}"); done; fi
for name in "${names[@]}"; do
  echo "== $name"
  "./bench_$name" ${BENCH_FLAGS:-}
done
