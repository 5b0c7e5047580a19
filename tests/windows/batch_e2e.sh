#!/usr/bin/env bash
# End to end on Windows: `recmorph.exe --batch` under wine64 on copies of the sample recordings
# (H.264 through ClipRemuxer.exe, H.265 through ffmpeg.exe), among them names with CJK characters
# and spaces in a folder with both. Every AVI is checked with the Linux ffprobe.
#   batch_e2e.sh WINE BINDIR SAMPLEDIR WORKDIR
# BINDIR holds recmorph.exe, ClipRemuxer.exe and ffmpeg.exe.
set -euo pipefail
wine=$1 bin=$2 samples=$3 work=$4

rm -rf "$work"
rec="$work/录像 文件夹"
mkdir -p "$rec"
declare -A source=(
  ["h264_v1.tqv"]=h264_v1.tqv
  ["摄像机 一号.tqv"]=h264_v2.tqv
  ["cam 03.part2.tqv"]=h264_v3.tqv
  ["h265_v1.tqv"]=h265_v1.tqv
  ["摄像机 二号.tqv"]=h265_v2.tqv
  ["监控 3.tqv"]=h265_v3.tqv
)
# The AVI each recording gives (the name without its last extension) and the codec it must hold: stream
# copy keeps H.264; ffmpeg's default for AVI is MPEG-4 Part 2.
declare -A avi=(
  ["h264_v1.tqv"]="h264_v1.avi h264"
  ["摄像机 一号.tqv"]="摄像机 一号.avi h264"
  ["cam 03.part2.tqv"]="cam 03.part2.avi h264"
  ["h265_v1.tqv"]="h265_v1.avi mpeg4"
  ["摄像机 二号.tqv"]="摄像机 二号.avi mpeg4"
  ["监控 3.tqv"]="监控 3.avi mpeg4"
)
args=()
for name in "${!source[@]}"; do
  cp "$samples/${source[$name]}" "$rec/$name"
  args+=("$name")
done

status=0
(cd "$rec" && "$wine" "$bin/recmorph.exe" --batch "${args[@]}") >"$work/out.txt" 2>"$work/err.txt" ||
  status=$?
out=$(tr -d '\r' <"$work/out.txt")
fail() {
  echo "batch_e2e: $*" >&2
  echo "--- standard output" >&2
  cat "$work/out.txt" >&2
  echo "--- standard error" >&2
  cat "$work/err.txt" >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
grep -q "转码服务启动...$" <<<"$out" || fail "no start line"
grep -q "转码服务结束...$" <<<"$out" || fail "no end line"
for name in "${!source[@]}"; do
  grep -qxF "$name	√" <<<"$out" || fail "no line \"$name<TAB>√\""
  grep -qF "转码任务[$name]结束." <<<"$out" || fail "no end line for $name"
  file=${avi[$name]% *}
  codec=${avi[$name]##* }
  [ -s "$rec/$file" ] || fail "missing $file"
  probe=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$rec/$file")
  [ "$probe" = "$codec,320,240,50" ] || fail "$file: ffprobe says '$probe', expected '$codec,320,240,50'"
  if [ "$codec" = mpeg4 ]; then
    [ ! -e "$rec/$name.h265" ] || fail "side file of $name left behind"
  fi
done
ls "$rec"/.*.part >/dev/null 2>&1 && fail "a temporary file was left behind"

# The same recordings again, named by their folder, with a report: every AVI exists already and
# is replaced, and the report holds the fingerprint of every recording and of every AVI.
status=0
(cd "$rec" && "$wine" "$bin/recmorph.exe" --batch --report "report.json" .) >"$work/out.txt" \
  2>"$work/err.txt" || status=$?
[ "$status" -eq 0 ] || fail "second run: exit status $status, expected 0"
out=$(tr -d '\r' <"$work/out.txt")
[ "$(grep -c "	√$" <<<"$out")" -eq "${#source[@]}" ] || fail "second run: not every row shows √"
python3 -c 'import json, sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$rec/report.json" ||
  fail "the report is not JSON"
for name in "${!source[@]}"; do
  file=${avi[$name]% *}
  for f in "$name" "$file"; do
    hash=$(sha256sum "$rec/$f" | cut -d' ' -f1)
    grep -q "$hash" "$rec/report.json" || fail "the report lacks the SHA-256 of $f"
  done
done

# Windows paths with backslashes: wine shows the Linux file system as drive Z:. A report named by
# a backslash path with a CJK file name, from another folder...
winrec="Z:${rec//\//\\}"
rm -f "$rec"/*.avi
status=0
(cd "$work" && "$wine" "$bin/recmorph.exe" --batch --report "$winrec\\报告.csv" \
  "录像 文件夹/h264_v1.tqv") >"$work/out.txt" 2>"$work/err.txt" || status=$?
out=$(tr -d '\r' <"$work/out.txt")
[ "$status" -eq 0 ] || fail "backslash report path: exit status $status, expected 0"
grep -qxF "h264_v1.tqv	√" <<<"$out" || fail "backslash report path: h264_v1.tqv not converted"
[ -s "$rec/h264_v1.avi" ] || fail "backslash report path: missing h264_v1.avi"
[ -s "$rec/报告.csv" ] || fail "backslash report path: no report $rec/报告.csv"
grep -qF "h264_v1.tqv" "$rec/报告.csv" || fail "backslash report path: the report lacks its row"
ls "$rec"/.报告.csv.*.tmp >/dev/null 2>&1 && fail "backslash report path: a temporary report was left"
# ...and recordings named by backslash paths (both routes), the report beside them.
status=0
(cd "$work" && "$wine" "$bin/recmorph.exe" --batch --report "$winrec\\report 2.json" \
  "$winrec\\摄像机 一号.tqv" "$winrec\\监控 3.tqv") >"$work/out.txt" 2>"$work/err.txt" || status=$?
out=$(tr -d '\r' <"$work/out.txt")
[ "$status" -eq 0 ] || fail "backslash recording paths: exit status $status, expected 0"
for name in "摄像机 一号.tqv" "监控 3.tqv"; do
  grep -qxF "$name	√" <<<"$out" || fail "backslash recording paths: $name not converted"
  file=${avi[$name]% *}
  [ -s "$rec/$file" ] || fail "backslash recording paths: missing $file"
  hash=$(sha256sum "$rec/$file" | cut -d' ' -f1)
  grep -q "$hash" "$rec/report 2.json" || fail "backslash recording paths: the report lacks $file"
done

# A usage error and a missing file keep their exit codes.
status=0
"$wine" "$bin/recmorph.exe" --batch >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "no FILE: exit status $status, expected 2"
status=0
(cd "$rec" && "$wine" "$bin/recmorph.exe" --batch "不存在.tqv") >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "missing file: exit status $status, expected 1"
grep -qF "recmorph: cannot read " "$work/out.txt" || fail "missing file: not named on standard error"
# Recordings of one name in two day folders (as recorders export them) are both converted, each in
# a batch of its own, and both are in the report; a missing folder is named, reported as skipped,
# and makes the status 1.
days="$work/days"
mkdir -p "$days/day1" "$days/day2"
cp "$samples/h264_v1.tqv" "$days/day1/cam01.tqv"
cp "$samples/h264_v2.tqv" "$days/day2/cam01.tqv"
status=0
(cd "$work" && "$wine" "$bin/recmorph.exe" --batch --report "days.csv" "days") >"$work/out.txt" \
  2>"$work/err.txt" || status=$?
out=$(tr -d '\r' <"$work/out.txt")
[ "$status" -eq 0 ] || fail "repeated names: exit status $status, expected 0"
[ "$(grep -cxF "cam01.tqv	√" <<<"$out")" -eq 2 ] || fail "repeated names: not both rows show √"
for day in day1 day2; do
  [ -s "$days/$day/cam01.avi" ] || fail "repeated names: missing $day/cam01.avi"
  grep -qF "$day\\cam01.tqv" "$work/days.csv" || fail "repeated names: the report lacks $day"
done
status=0
(cd "$work" && "$wine" "$bin/recmorph.exe" --batch --report "days.csv" "days" "missing\\") \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "missing folder: exit status $status, expected 1"
grep -qF "recmorph: cannot read " "$work/err.txt" || fail "missing folder: not named on standard error"
grep -qF ",skipped," "$work/days.csv" || fail "missing folder: no skipped row in the report"
# Ctrl-C (wine turns SIGINT into the console's Ctrl-C event of the process it is sent to) stops the
# batch once a conversion has started: the rows are printed and the status is 128 + SIGINT's
# number, as on Linux. From a console the batch runs through the console launcher recmorph.com,
# which gets the Ctrl-C and passes it on to recmorph.exe (kernel_tests checks that recmorph.exe
# takes what is passed on; wine gives a window program started on its own no Ctrl-C).
ctrl_c_stops() {
  local program=$1
  rm -f "$rec"/*.avi
  (cd "$rec" && exec "$wine" "$bin/$program" --batch "h265_v1.tqv" "监控 3.tqv") \
    >"$work/out.txt" 2>"$work/err.txt" &
  local pid=$! status=0 out
  for _ in $(seq 600); do
    grep -q "]开始...$" <(tr -d '\r' <"$work/out.txt") && break
    sleep 0.1
  done
  kill -INT "$pid"
  wait "$pid" || status=$?
  out=$(tr -d '\r' <"$work/out.txt")
  [ "$status" -eq 130 ] || fail "Ctrl-C to $program: exit status $status, expected 130"
  grep -q "^h265_v1.tqv	" <<<"$out" || fail "Ctrl-C to $program: no row line for h265_v1.tqv"
  grep -qx "监控 3.tqv	×" <<<"$out" || fail "Ctrl-C to $program: the second row was converted"
}
ctrl_c_stops recmorph.com

# From cmd, as a user types it: "recmorph" finds the console launcher recmorph.com before the
# window program recmorph.exe; the rows reach the console, cmd waits for the batch (the report is
# there on the next line) and %ERRORLEVEL% is the batch's exit status.
cmddir="$work/cmd"
mkdir -p "$cmddir"
cp "$samples/h264_v1.tqv" "$cmddir/cam.tqv"
wincmd="Z:${cmddir//\//\\}"
winbin="Z:${bin//\//\\}"
printf '%s\r\n' '@echo off' "set PATH=$winbin;%PATH%" "cd /d $wincmd" \
  "recmorph --batch --report $wincmd\\r.csv cam.tqv" 'echo first=%ERRORLEVEL%' \
  'if exist r.csv echo report-there' 'recmorph --batch missing.tqv' 'echo second=%ERRORLEVEL%' 'exit /b 0' \
  >"$cmddir/run.bat"
status=0
(cd "$cmddir" && "$wine" cmd /c "$wincmd\\run.bat") >"$work/out.txt" 2>"$work/err.txt" ||
  status=$?
out=$(tr -d '\r' <"$work/out.txt")
[ "$status" -eq 0 ] || fail "cmd: exit status $status, expected 0"
grep -qxF "cam.tqv	√" <<<"$out" || fail "cmd: no row line for cam.tqv"
grep -qx "first=0" <<<"$out" || fail "cmd: ERRORLEVEL after the batch is not 0"
grep -qx "report-there" <<<"$out" || fail "cmd: the report was not there when the batch returned"
[ "$(grep -n "cam.tqv	√" <<<"$out" | cut -d: -f1)" -lt "$(grep -n "^first=" <<<"$out" | cut -d: -f1)" ] ||
  fail "cmd: the prompt came back before the batch's rows"
grep -qx "second=1" <<<"$out" || fail "cmd: ERRORLEVEL after a missing file is not 1"
[ -s "$cmddir/cam.avi" ] || fail "cmd: missing cam.avi"

# Paths longer than 260 characters, both routes: four folder names of 80 characters each.
deep="$work"
for part in a b c d; do
  deep="$deep/$(printf "$part%.0s" $(seq 80))"
done
mkdir -p "$deep"
cp "$samples/h264_v1.tqv" "$deep/长路径 h264.tqv"
cp "$samples/h265_v1.tqv" "$deep/长路径 h265.tqv"
windeep="Z:${deep//\//\\}"
[ "${#windeep}" -gt 300 ] || fail "the long folder is only ${#windeep} characters long"
status=0
"$wine" "$bin/recmorph.com" --batch --report "$windeep\\long.csv" "$windeep\\长路径 h264.tqv" \
  "$windeep\\长路径 h265.tqv" >"$work/out.txt" 2>"$work/err.txt" || status=$?
out=$(tr -d '\r' <"$work/out.txt")
[ "$status" -eq 0 ] || fail "long paths: exit status $status, expected 0"
for name in "长路径 h264" "长路径 h265"; do
  grep -qxF "$name.tqv	√" <<<"$out" || fail "long paths: $name.tqv not converted"
  [ -s "$deep/$name.avi" ] || fail "long paths: missing $name.avi"
done
[ -s "$deep/long.csv" ] || fail "long paths: no report"


# Two processes on one output: while another live process holds the output's lock (kernel_tests.exe
# taking it as RecMorph does), the batch refuses the row and leaves the earlier AVI alone; once that
# process is killed, the lock has gone with it and the row converts.
printf 'earlier' >"$rec/h264_v1.avi"
(cd "$rec" && exec "$wine" "$bin/kernel_tests.exe" --child hold-lock "h264_v1.avi") \
  >"$work/holder.txt" 2>/dev/null &
holder=$!
for _ in $(seq 600); do
  grep -q "^r" "$work/holder.txt" 2>/dev/null && break
  sleep 0.1
done
grep -q "^r" "$work/holder.txt" || fail "two processes: the lock holder did not take the lock"
status=0
(cd "$rec" && "$wine" "$bin/recmorph.exe" --batch "h264_v1.tqv") >"$work/out.txt" 2>"$work/err.txt" ||
  status=$?
out=$(tr -d '\r' <"$work/out.txt")
[ "$status" -eq 1 ] || fail "two processes: exit status $status, expected 1"
grep -qF "转码任务[h264_v1.tqv]失败(另一个批处理正在写入此输出文件)." <<<"$out" ||
  fail "two processes: no line for the busy output"
grep -qxF "h264_v1.tqv	×" <<<"$out" || fail "two processes: the row is not ×"
[ "$(cat "$rec/h264_v1.avi")" = earlier ] || fail "two processes: the earlier AVI was touched"
kill -9 "$holder"
wait "$holder" || true
for _ in $(seq 100); do
  [ -e "$rec/.h264_v1.avi.recmorph-lock" ] || break
  sleep 0.1
done
status=0
(cd "$rec" && "$wine" "$bin/recmorph.exe" --batch "h264_v1.tqv") >"$work/out.txt" 2>"$work/err.txt" ||
  status=$?
out=$(tr -d '\r' <"$work/out.txt")
[ "$status" -eq 0 ] || fail "after the holder's kill: exit status $status, expected 0"
grep -qxF "h264_v1.tqv	√" <<<"$out" || fail "after the holder's kill: the row is not √"
[ "$(cat "$rec/h264_v1.avi")" != earlier ] || fail "after the holder's kill: no new AVI"
echo "batch_e2e: ${#source[@]} recordings converted and checked, again from their folder with a report; backslash report and recording paths work; Ctrl-C to recmorph.com stops the batch; cmd runs it through recmorph.com and waits; paths over 300 characters work; repeated names and a missing folder; a busy output is refused"
