#!/usr/bin/env bash
# The window's figures for bench/README.md: the cost of one present, and the
# CPU share and peak memory of `orvane` in a window on its own X server
# (Xvfb), during a run and at the new-run prompt.
#
#   bench/window_figures.sh [BUILD_DIR]
#
# BUILD_DIR (default: build) must hold orvane, configured with
# -DORVANE_BENCH=ON so that bench/window_present is built too.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=10  # each CPU figure is measured over this long

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

scratch=$(mktemp -d)
exec 3<>"$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=
cleanup() {
  [[ -n $game ]] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [[ -s $scratch/displayfd ]] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$scratch/displayfd")"
unset SDL_VIDEODRIVER
echo "X server: Xvfb on $DISPLAY, 1280x1024x24; $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2)"

if [[ -x $build/bench/window_present ]]; then
  echo
  echo "== One present (bench/window_present)"
  "$build/bench/window_present" --benchmark_min_time=0.5
fi

# CPU seconds (user + system) the process has used so far.
cpu_seconds() {
  awk -v tck="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / tck }' "/proc/$1/stat"
}
share_over() {
  local before after
  before=$(cpu_seconds "$game")
  sleep "$seconds"
  after=$(cpu_seconds "$game")
  awk -v a="$before" -v b="$after" -v s="$seconds" 'BEGIN { printf "%.2f %% of one core", (b - a) / s * 100 }'
}

echo
echo "== orvane in a window"
cd "$scratch"
"$build/orvane" >game.out 2>&1 &
game=$!
# The score file appears once the title is over; the first run follows.
for _ in $(seq 300); do
  [[ -e 'ORVSA$4.DAT' ]] && break
  sleep 0.1
done
echo "start-up (calibration, title, table): $(cpu_seconds "$game") s of CPU"
sleep 2
echo "during a run:          $(share_over)"
xdotool key Escape
sleep 1
echo "at the new-run prompt: $(share_over)"
echo "peak memory:           $(awk '/VmHWM/ { print $2, $3 }' "/proc/$game/status")"
geometry=$(xdotool search --onlyvisible --name '^Orvane$' getwindowgeometry | awk '/Geometry/ { print $2 }')
echo "first window:          $geometry"
