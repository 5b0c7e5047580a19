#!/usr/bin/env bash
# Screenshots of the main dialog under a virtual X server with a CJK font: during a batch and
# after it, in a light and a dark theme.
#
#   scripts/screenshot.sh [--docs] [OUTDIR]     (default build/screenshots)
#
# Installs what it needs when missing (Xvfb, x11-apps for xwd, ImageMagick, a CJK font), builds
# ui_showcase in the debug build, and writes PNG files: batch-light.png, batch-dark.png,
# ended-light.png, ended-dark.png. --docs also renews the README's picture,
# docs/screenshot-batch.png (batch-light.png with a smaller palette).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
recmorph_setup xvfb x11-apps imagemagick fonts-wqy-microhei

docs=no
if [ "${1:-}" = --docs ]; then
  docs=yes
  shift
fi
out="${1:-build/screenshots}"
mkdir -p "$out"
if [ ! -f build/build.ninja ]; then cmake --preset debug >/dev/null; fi
cmake --build --preset debug --target ui_showcase >/dev/null

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

# shot NAME ARGS...: runs the showcase, waits for "ready X Y W H", grabs the screen, crops.
shot() {
  local name="$1"
  shift
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  DISPLAY="$display" QT_QPA_PLATFORM=xcb build/bin/ui_showcase --seconds 30 "$@" >"$fifo" &
  local pid=$!
  local word x y w h
  read -r word x y w h <"$fifo" || true
  rm -f "$fifo"
  if [ "$word" != ready ]; then
    echo "screenshot: the showcase did not come up" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 1  # the window has painted by then
  DISPLAY="$display" xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage \
    "$out/$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$out/$name.png"
}

shot batch-light --phase running
shot batch-dark --phase running --dark
shot ended-light --phase ended
shot ended-dark --phase ended --dark
if [ "$docs" = yes ]; then
  convert "$out/batch-light.png" -strip -colors 128 docs/screenshot-batch.png
  echo docs/screenshot-batch.png
fi
