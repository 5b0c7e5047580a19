#!/usr/bin/env bash
# Screenshots of the Windows dialog under wine64 on a virtual X server, with the CJK font that
# build-windows.sh gives its wine prefix through Wine's font substitution: the main dialog during a
# batch and the About box over it.
#
#   scripts/windows-screenshots.sh [--docs] [OUTDIR]     (default build-windows/screenshots)
#
# Needs ./build-windows.sh to have run (the cross build and the prefix). The program runs inside a
# Wine virtual desktop, so that Wine draws the windows' frames and captions itself. Writes
# batch.png and about.png; --docs also renews docs/windows-batch.png and docs/windows-about.png.
# The screen is 1024x768, or SCREEN (e.g. SCREEN=1600x1200 for a prefix set to 150 %).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
recmorph_setup xvfb imagemagick fonts-wqy-microhei

docs=no
if [ "${1:-}" = --docs ]; then
  docs=yes
  shift
fi
out="${1:-build-windows/screenshots}"
mkdir -p "$out"
nice -n 10 cmake --build build-windows/cmake --target ui_showcase >/dev/null

export WINEPREFIX=$PWD/build-windows/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64

rm -f "$out/xvfb.display"
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1024x768}x24" -nolisten tcp 3>"$out/xvfb.display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$out/xvfb.display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$out/xvfb.display")"

# shot NAME ARGS...: runs the showcase, waits until it wrote "X Y W H", grabs the screen, crops.
shot() {
  local name="$1"
  shift
  local ready="$out/$name.ready"
  rm -f "$ready"
  "$wine" explorer /desktop=shot,"${SCREEN:-1024x768}" build-windows/cmake/bin/ui_showcase.exe \
    --seconds 8 --ready "Z:$PWD/$ready" "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    [ -s "$ready" ] && break
    sleep 0.1
  done
  if [ ! -s "$ready" ]; then
    echo "windows-screenshots: the showcase did not come up" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  local x y w h
  read -r x y w h <"$ready"
  sleep 1  # the window has painted by then
  import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"
  wait "$pid" 2>/dev/null || true
  rm -f "$ready"
  echo "$out/$name.png"
}

shot batch
shot about --about
if [ "$docs" = yes ]; then
  convert "$out/batch.png" -strip -colors 128 docs/windows-batch.png
  convert "$out/about.png" -strip -colors 128 docs/windows-about.png
  echo docs/windows-batch.png docs/windows-about.png
fi
