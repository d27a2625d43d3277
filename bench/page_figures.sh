#!/usr/bin/env bash
# The page's CPU figures for bench/README.md: headless, then in a real window
# on an X server of its own (Xvfb, software drawing), each at the title and
# during a run: the tab's main thread and all of the browser's processes.
#
#   bench/page_figures.sh [SITE_DIR]      default: build/web (cmake --preset web)
# Needs Xvfb, Debian's Chromium and tests/web's packages (npm ci in tests/web).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
site=$(cd "${1:-$root/build/web}" && pwd)
command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 1; }

echo "== headless"
node "$root/bench/page_figures.mjs" "$site"

scratch=$(mktemp -d)
exec 3<>"$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
  [[ -s $scratch/displayfd ]] && break
  sleep 0.1
done
echo "== a window on Xvfb :$(head -n1 "$scratch/displayfd"), 1280x1024x24, software drawing"
DISPLAY=":$(head -n1 "$scratch/displayfd")" node "$root/bench/page_figures.mjs" "$site" --window
