#!/usr/bin/env bash
# Installs RecMorph-VERSION-setup.exe silently under wine64, checks the installed files, the
# Start-menu entry (its program and the folder it starts in) and the registry entries for .tqv,
# runs the installed recmorph.exe once, then uninstalls silently and checks that everything is
# gone again; installs once more into the same folder and then into another one, which must leave
# one installation with one uninstall entry.
#   install_test.sh SETUP.EXE
# WINEPREFIX must name an existing prefix (build-windows.sh makes one); leftovers of an earlier,
# failed run in it are removed first.
set -euo pipefail
setup=$1
: "${WINEPREFIX:?WINEPREFIX must be set}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# The default folder, and another one for the reinstall, as Windows and as Linux paths.
default_win='C:\Program Files\RecMorph'
default_dir="$WINEPREFIX/drive_c/Program Files/RecMorph"
# (ASCII without spaces: /D= takes no quotes, and reg.exe prints other characters as "?".)
other_win='C:\Apps\RecMorph'
other_dir="$WINEPREFIX/drive_c/Apps/RecMorph"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/视频归档助手.lnk"
classes='HKLM\Software\Classes'
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
uninstall_key="$uninstall_root\\RecMorph"
keys=("$classes\\RecMorph.tqv" "$classes\\Applications\\recmorph.exe" "$classes\\.tqv"
      "$uninstall_key")
files=(recmorph.exe recmorph.com ClipRemuxer.exe tqvdump.exe ffmpeg.exe FFmpeg-LICENSE.md
       FFmpeg-COPYING.LGPLv2.1.txt Uninstall.exe)

fail() {
  echo "install_test: FAIL: $*" >&2
  exit 1
}
# The value lines of a key (empty when the key is missing), without CRs.
query() {
  local lines
  lines=$("$wine" reg query "$1" 2>/dev/null) || return 0
  printf '%s\n' "$lines" | tr -d '\r'
}
# Waits, up to two minutes, until no program of the prefix runs any more (the uninstaller runs
# from a copy of itself in the temporary folder, after Uninstall.exe has returned).
settle() { timeout 120 "$wineserver" -w || fail "wine programs still running after 120 s"; }

cleanup() {
  local key
  for key in "${keys[@]}"; do "$wine" reg delete "$key" /f >/dev/null 2>&1 || true; done
  rm -rf "$default_dir" "$other_dir" "$WINEPREFIX/drive_c/Apps" "$shortcut"
  settle
}

expect() {  # KEY TEXT: the key's values must hold TEXT
  query "$1" | grep -qF -- "$2" || fail "$1 does not hold $2:
$(query "$1")"
}

# Whether the Start-menu entry holds TEXT, in UTF-16 or in ASCII (a .lnk has both, at any offset).
hex() { od -An -tx1 -v | tr -d ' \n'; }
shortcut_holds() {
  local all utf16 ascii
  all=$(hex <"$shortcut")
  utf16=$(printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | hex)
  ascii=$(printf '%s' "$1" | hex)
  [[ $all == *"$utf16"* || $all == *"$ascii"* ]]
}

# Installs into WINDIR (Windows path; DIR its Linux path), or into the default folder without a
# /D option when WINDIR is the default.
install_and_check() {
  local windir=$1 instdir=$2
  echo "install_test: installing silently into $windir"
  if [ "$windir" = "$default_win" ]; then
    "$wine" "$setup" /S || fail "the installer failed ($?)"
  else
    "$wine" "$setup" /S "/D=$windir" || fail "the installer failed ($?)"
  fi
  settle
  local f
  for f in "${files[@]}"; do
    [ -s "$instdir/$f" ] || fail "$f is not installed"
  done
  [ -s "$shortcut" ] || fail "no Start-menu entry"
  shortcut_holds "$windir\recmorph.exe" ||
    fail "the Start-menu entry does not start $windir\recmorph.exe"
  # It starts in each user's documents, not in the program's folder.
  shortcut_holds '%USERPROFILE%\Documents' ||
    fail "the Start-menu entry does not start in %USERPROFILE%\Documents"

  local command="\"$windir\\recmorph.exe\" \"%1\""

  expect "$classes\\.tqv\\OpenWithProgids" "RecMorph.tqv"
  expect "$classes\\RecMorph.tqv\\shell\\open\\command" "$command"
  expect "$classes\\Applications\\recmorph.exe\\SupportedTypes" ".tqv"
  expect "$classes\\Applications\\recmorph.exe\\shell\\open\\command" "$command"
  expect "$uninstall_key" "\"$windir\\Uninstall.exe\""
  local location
  location=$(query "$uninstall_key" | sed -n 's/^ *InstallLocation *REG_SZ *//p')
  [ "$location" = "$windir" ] || fail "the uninstall entry's InstallLocation is '$location'"
  expect "$uninstall_key" "DisplayVersion"
  # What Explorer reads: the merged view under HKEY_CLASSES_ROOT.
  expect 'HKCR\.tqv\OpenWithProgids' "RecMorph.tqv"

  local version
  version=$("$wine" "$instdir/recmorph.exe" --version | tr -d '\r') ||
    fail "the installed recmorph.exe does not run"
  [ "$version" = "视频归档助手 3.1.0.0" ] || fail "recmorph.exe --version printed '$version'"
  # The console launcher beside it runs it and passes its output and exit status on.
  version=$("$wine" "$instdir/recmorph.com" --version | tr -d '\r') ||
    fail "the installed recmorph.com does not run"
  [ "$version" = "视频归档助手 3.1.0.0" ] || fail "recmorph.com --version printed '$version'"
  echo "install_test: installed; recmorph.exe --version: $version"
}

# Uninstalls the normal way: Uninstall.exe returns at once and its copy in the temporary folder
# does the work, which settle waits for.
uninstall() {
  local instdir=$1
  echo "install_test: uninstalling silently"
  "$wine" "$instdir/Uninstall.exe" /S || fail "the uninstaller failed ($?)"
  settle
  [ ! -e "$instdir" ] || fail "the folder is still there: $(ls -A "$instdir")"
  [ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
}

# 1. On a clean system: afterwards nothing of ours is left, .tqv included.
cleanup
install_and_check "$default_win" "$default_dir"
uninstall "$default_dir"
for key in "${keys[@]}"; do
  [ -z "$(query "$key")" ] || fail "$key is still there:
$(query "$key")"
done
echo "install_test: uninstalled; files, Start-menu entry and registry keys are gone"

# 2. Beside another program that opens .tqv files: the uninstaller takes only its own entries.
other='HKLM\Software\Classes\.tqv'
"$wine" reg add "$other" /ve /d Other.tqv /f >/dev/null
"$wine" reg add "$other\\OpenWithProgids" /v Other.tqv /d "" /f >/dev/null
install_and_check "$default_win" "$default_dir"
uninstall "$default_dir"
expect "$other" "Other.tqv"
expect "$other\\OpenWithProgids" "Other.tqv"
if query "$other\\OpenWithProgids" | grep -qF RecMorph.tqv; then
  fail ".tqv still lists RecMorph.tqv"
fi
for key in "$classes\\RecMorph.tqv" "$classes\\Applications\\recmorph.exe" "$uninstall_key"; do
  [ -z "$(query "$key")" ] || fail "$key is still there"
done
cleanup
echo "install_test: uninstalled beside another program's .tqv entries, which stay"

# 3. Installed again into the same folder, then into another one: the earlier installation is
# removed first, so one folder, one Start-menu entry and one uninstall entry remain, all naming
# the new folder, and its uninstaller takes everything away.
install_and_check "$default_win" "$default_dir"
install_and_check "$default_win" "$default_dir"
install_and_check "$other_win" "$other_dir"
[ ! -e "$default_dir" ] || fail "the earlier installation is still there: $(ls -A "$default_dir")"
ours=$("$wine" reg query "$uninstall_root" /s 2>/dev/null | tr -d '\r' |
  grep -c 'DisplayIcon.*recmorph\.exe' || true)
[ "$ours" -eq 1 ] || fail "$ours uninstall entries start recmorph.exe"
uninstall "$other_dir"
for key in "${keys[@]}"; do
  [ -z "$(query "$key")" ] || fail "$key is still there"
done
cleanup
echo "install_test: reinstalled into another folder; the earlier installation was removed first"
