#!/usr/bin/env bash
# Builds a small static FFmpeg for Windows (mingw-w64, x86-64) from Debian's source package, once:
# the libraries that ClipRemuxer links (AVI muxer, file protocol, the parsers and the bitstream
# filter it uses) and ffmpeg.exe with what the H.265 route needs (raw HEVC demuxer, HEVC decoder,
# MPEG-4 Part 2 encoder, AVI muxer). Everything else is left out, so that a cold build stays short.
#   scripts/windows-ffmpeg.sh OUTDIR
# Leaves OUTDIR/prefix/{include,lib,bin/ffmpeg.exe} and OUTDIR/prefix/LICENSE.md. A finished build
# (OUTDIR/prefix/.done) is reused as it is.
set -euo pipefail

out=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$out/prefix
[ -f "$prefix/.done" ] && exit 0

# apt-get source needs a deb-src entry; Debian 12 lists its binary sources in deb822 form.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "windows-ffmpeg: adding Debian's source entries"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo tee /etc/apt/sources.list.d/recmorph-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi

src=$(find "$out/src" -maxdepth 1 -type d -name 'ffmpeg-*' 2>/dev/null | head -n 1 || true)
if [ -z "$src" ] || [ ! -x "$src/configure" ]; then
  rm -rf "$out/src"
  mkdir -p "$out/src"
  echo "windows-ffmpeg: fetching Debian's ffmpeg source"
  (cd "$out/src" && apt-get source -qq ffmpeg >/dev/null 2>"$out/src/apt-source.log")
  src=$(find "$out/src" -maxdepth 1 -type d -name 'ffmpeg-*' | head -n 1)
fi

rm -rf "$out/obj" "$prefix"
mkdir -p "$out/obj"
cd "$out/obj"
echo "windows-ffmpeg: configuring $(basename "$src")"
# Windows threads instead of winpthreads, no external libraries, no assembler (no nasm needed),
# and -static so that ffmpeg.exe needs no DLL beside the system's.
nice -n 15 "$src/configure" \
  --prefix="$prefix" \
  --target-os=mingw32 --arch=x86_64 --enable-cross-compile \
  --cross-prefix=x86_64-w64-mingw32- \
  --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix \
  --pkg-config=false \
  --enable-static --disable-shared \
  --disable-autodetect --disable-everything --disable-network --disable-doc --disable-debug \
  --disable-x86asm --disable-pthreads --enable-w32threads \
  --disable-programs --enable-ffmpeg \
  --disable-avdevice --disable-postproc \
  --enable-protocol=file,pipe \
  --enable-muxer=avi --enable-demuxer=hevc \
  --enable-parser=h264,hevc,mpeg4video,mjpeg \
  --enable-bsf=extract_extradata \
  --enable-decoder=hevc --enable-encoder=mpeg4 \
  --enable-filter=scale,format,null,aformat,anull,aresample,trim,atrim,setpts \
  --extra-ldflags=-static \
  >"$out/configure.log" 2>&1 || { tail -n 30 "$out/configure.log"; exit 1; }
echo "windows-ffmpeg: building (this takes a few minutes once)"
nice -n 15 make -j2 >"$out/make.log" 2>&1 || { tail -n 30 "$out/make.log"; exit 1; }
make install >>"$out/make.log" 2>&1
cp "$src/LICENSE.md" "$prefix/LICENSE.md"
for f in COPYING.LGPLv2.1; do
  [ -f "$src/$f" ] && cp "$src/$f" "$prefix/$f"
done
touch "$prefix/.done"
