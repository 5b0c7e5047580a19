#!/usr/bin/env bash
# Cross-builds RecMorph for 64-bit Windows on this Debian 12 machine and tests it under wine64.
#   ./build-windows.sh
# 1. installs what is missing (mingw-w64, wine64, ...) with apt-get;
# 2. builds a small static FFmpeg from Debian's source package once (build-windows/ffmpeg/, kept
#    and reused while it is there): the libraries for ClipRemuxer.exe and ffmpeg.exe;
# 3. makes the sample recordings with the Linux sample maker (build-windows/samples/);
# 4. cross-builds recmorph.exe (the dialog and the batch command), ClipRemuxer.exe, tqvdump.exe
#    and the Windows tests (build-windows/cmake/), and runs the tests under wine64 through CTest,
#    the dialog's on $DISPLAY or on a virtual display (Xvfb) of its own;
# 5. puts the programs (recmorph.exe with its console launcher recmorph.com), ffmpeg.exe and FFmpeg's license into build-windows/dist/.
# Under CI (CI=true) compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
out=$root/build-windows
source scripts/setup.sh
recmorph_setup "${RECMORPH_WINDOWS_PACKAGES[@]}"

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
start=$(date +%s)
mkdir -p "$out"

# FFmpeg for Windows, once.
scripts/windows-ffmpeg.sh "$out/ffmpeg"
ffmpeg_prefix=$out/ffmpeg/prefix

# The sample recordings, made by the Linux sample maker with the installed ffmpeg.
cmake -S . -B "$out/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
nice -n 15 cmake --build "$out/linux" --target tqvsample >/dev/null
"$out/linux/bin/tqvsample" "$out/samples" >/dev/null

# A wine prefix of our own, set up without any window (no Mono or Gecko installers).
export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "build-windows: setting up the wine prefix"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w || true
fi

# The dialogs' texts are Chinese: the prefix replaces the dialogs' font ("MS Shell Dlg", which the
# templates keep, as the program asks for it) and the caption font (Tahoma), neither of which is
# installed here, with a CJK font through Wine's own font replacements.
for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma"; do
  for _ in 1 2 3; do
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" \
      /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1 && break
  done
done

# With a display, Wine's debugger would show a dialog for an unhandled exception and wait for an
# answer; the crash-dump tests expect the system's default handling to end the process.
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1

# The dialog's tests open windows: on the display given, else on a virtual display of our own.
if [ -z "${DISPLAY:-}" ]; then
  rm -f "$out/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/xvfb.display" 2>/dev/null &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$out/xvfb.display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$out/xvfb.display")"
fi

# The cross build and its tests.
cmake -S . -B "$out/cmake" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DRECMORPH_WERROR="$werror" \
  -DRECMORPH_FFMPEG_PREFIX="$ffmpeg_prefix" \
  -DRECMORPH_FFMPEG_EXE="$ffmpeg_prefix/bin/ffmpeg.exe" \
  -DRECMORPH_LINUX_SAMPLES="$out/samples" >/dev/null
nice -n 15 cmake --build "$out/cmake" -j2
ctest --test-dir "$out/cmake" --output-on-failure

# The folder to hand out: the programs stay together (recmorph.exe starts its converters from its
# own folder), stripped of their symbols.
dist=$out/dist
rm -rf "$dist"
mkdir -p "$dist"
for exe in recmorph ClipRemuxer tqvdump; do
  x86_64-w64-mingw32-strip -o "$dist/$exe.exe" "$out/cmake/bin/$exe.exe"
done
# recmorph.exe is a window program; its console launcher recmorph.com goes beside it.
x86_64-w64-mingw32-strip -o "$dist/recmorph.com" "$out/cmake/bin/recmorph.com"
cp "$ffmpeg_prefix/bin/ffmpeg.exe" "$dist/ffmpeg.exe"
cp "$ffmpeg_prefix/LICENSE.md" "$dist/FFmpeg-LICENSE.md"
cp "$ffmpeg_prefix/COPYING.LGPLv2.1" "$dist/FFmpeg-COPYING.LGPLv2.1.txt"
echo "build-windows: dist/ ($(du -sh "$dist" | cut -f1)) holds:"
ls -l "$dist" | tail -n +2
echo "build-windows: done in $(($(date +%s) - start)) s"
