#!/usr/bin/env bash
# Installs the Debian package with dpkg into a scratch root (its own admin folder and files, not
# the system's) and runs what it installed: `recmorph --version`, and `recmorph --batch` on a
# sample of each route, which must take ClipRemuxer from the scratch root. Checks the declared
# dependencies too, so that `apt-get install ./recmorph_*.deb` brings what the programs need.
#   deb_test.sh DEB SAMPLEDIR WORKDIR
set -euo pipefail
deb=$(realpath "$1") samples=$(realpath "$2") work=$(realpath -m "$3")

fail() {
  echo "deb_test: FAIL: $*" >&2
  exit 1
}

depends=$(dpkg-deb -f "$deb" Depends)
# The package names, one a line, without versions or alternatives.
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g')
for dep in ffmpeg libqt6widgets6 libqt6core6 'libavformat[0-9]+' 'libavcodec[0-9]+' \
           'libavutil[0-9]+' libssl3; do
  grep -qxE -- "$dep" <<<"$names" || fail "Depends does not name $dep: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = video ] || fail "the section is not video"
# apt-get can satisfy every dependency from the archive (a dry run: nothing is installed).
apt-get install -s -qq "$deb" >/dev/null 2>&1 ||
  fail "apt-get cannot install the package:
$(apt-get install -s "$deb" 2>&1 | tail -n 20)"

rm -rf "$work"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The dependencies are the system's, not the scratch root's: their checks are forced.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$work/dpkg.txt" 2>&1 ||
  fail "dpkg did not install the package:
$(cat "$work/dpkg.txt")"
[ "$(dpkg --root="$root" -s recmorph | sed -n 's/^Status: //p')" = "install ok installed" ] ||
  fail "dpkg does not list recmorph as installed"

for f in usr/bin/recmorph usr/bin/ClipRemuxer usr/bin/tqvdump \
         usr/share/applications/recmorph.desktop usr/share/mime/packages/recmorph-tqv.xml \
         usr/share/icons/hicolor/64x64/apps/recmorph.png usr/share/doc/recmorph/copyright; do
  [ -s "$root/$f" ] || fail "/$f is not installed"
done
for f in recmorph ClipRemuxer tqvdump; do
  file -L "$root/usr/bin/$f" | grep -q ', stripped' || fail "/usr/bin/$f is not stripped"
done

bin=$root/usr/bin
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/recmorph" --version)
[ "$version" = "视频归档助手 3.1.0.0" ] || fail "recmorph --version printed '$version'"

# A conversion on each route, without a display: H.264 through ClipRemuxer, H.265 through ffmpeg.
run=$work/run
mkdir -p "$run"
cp "$samples/h264_v1.tqv" "$samples/h265_v1.tqv" "$run/"
status=0
(cd "$run" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
   timeout 120 "$bin/recmorph" --batch h264_v1.tqv h265_v1.tqv) >"$work/batch.txt" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] || fail "recmorph --batch ended with $status:
$(cat "$work/batch.txt")"
for text in "$bin/ClipRemuxer" $'h264_v1.tqv\t√' $'h265_v1.tqv\t√'; do
  grep -qF -- "$text" "$work/batch.txt" || fail "'$text' is not in the output:
$(cat "$work/batch.txt")"
done
for avi in h264_v1.avi h265_v1.avi; do
  [ "$(stat -c %s "$run/$avi" 2>/dev/null || echo 0)" -gt 1000 ] || fail "$avi was not written"
done
echo "deb_test: installed into a scratch root with dpkg; recmorph --version and --batch work there"
