#!/usr/bin/env bash
# Makes both installers and tests them:
#   ./build-packages.sh [--reuse-windows-dist]
# 1. Linux: builds the programs in Release (build-release/), makes recmorph_VERSION_amd64.deb with
#    CPack, checks it with lintian (no error allowed), installs it with dpkg into a scratch root
#    and converts a sample of each route with the recmorph installed there;
# 2. Windows: runs ./build-windows.sh (unless --reuse-windows-dist: its dist/ is taken as it is),
#    makes RecMorph-VERSION-setup.exe with makensis and RecMorph-VERSION-win64.zip from
#    build-windows/dist/, then installs and uninstalls the installer silently under wine64.
# The packages land in build-packages/. Under CI (CI=true) compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
source scripts/setup.sh

reuse_dist=0
case "${1:-}" in
  "") ;;
  --reuse-windows-dist) reuse_dist=1 ;;
  *) echo "usage: $0 [--reuse-windows-dist]" >&2; exit 2 ;;
esac

recmorph_setup "${RECMORPH_PACKAGING_PACKAGES[@]}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
start=$(date +%s)
version=$(sed -n 's/^project(RecMorph VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
out=$root/build-packages
mkdir -p "$out"

# --- Linux: the Debian package -------------------------------------------------------------------
# Only the programs and the sample maker are built; the package is made from what they install
# (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY keeps CPack from building the tests first).
cmake --preset release -DRECMORPH_WERROR="$werror" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
nice -n 10 cmake --build --preset release --target recmorph ClipRemuxer tqvdump tqvsample
deb=$out/recmorph_${version}_amd64.deb
rm -f "$deb"
(cd build-release && cpack -G DEB -B "$out/cpack" >/dev/null)
mv "$out/cpack/recmorph_${version}_amd64.deb" "$deb"
rm -rf "$out/cpack"
echo "build-packages: checking $(basename "$deb") with lintian"
lintian --fail-on error "$deb" | tee "$out/lintian.txt"
samples=$root/build-release/samples
build-release/bin/tqvsample "$samples" >/dev/null
packaging/debian/deb_test.sh "$deb" "$samples" "$out/deb-test"

# --- Windows: the installer and the zip ----------------------------------------------------------
if [ "$reuse_dist" -eq 0 ]; then
  ./build-windows.sh
fi
dist=$root/build-windows/dist
if [ ! -f "$dist/recmorph.exe" ]; then
  echo "build-packages: $dist is missing; run ./build-windows.sh" >&2
  exit 1
fi
setup=$out/RecMorph-${version}-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DDIST="$dist" -DOUTFILE="$setup" \
  packaging/windows/RecMorph.nsi
zipdir=RecMorph-${version}-win64
zip=$out/$zipdir.zip
rm -rf "${out:?}/$zipdir" "$zip"
cp -r "$dist" "$out/$zipdir"
(cd "$out" && cmake -E tar cf "$zip" --format=zip "$zipdir")
rm -rf "${out:?}/$zipdir"
WINEPREFIX=$root/build-windows/wineprefix packaging/windows/install_test.sh "$setup"

echo "build-packages: done in $(($(date +%s) - start)) s; the installers:"
ls -l "$deb" "$setup" "$zip" | awk '{print "  " $5 "\t" $9}'
