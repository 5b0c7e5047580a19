// A stand-in for the companion converter, as a shell script that speaks its protocol: "$1" is the
// recording, "$2" the AVI to write, and the recording's content says what to do.
//   ok     two progress lines with a line between them that the tool ignores, then a small AVI;
//          exit 0
//   hang   writes its pid to "$1.pid" (renamed into place, so the file appears whole) and sleeps
//   ignore the same, but ignores SIGTERM, so only a kill ends it
//   other  one error line naming the recording; exit 1
// Every call appends the recording to calls.log beside the script. Write it into the folder the
// tool looks for its converters in, as ClipRemuxer, executable.
// "--verify FILE [--frames N]" (the check after ffmpeg) calls a FILE that holds "RIFF" sound, with
// the N frames asked for, and any other file cut short; it is not logged.
#pragma once

// clang-format off
inline constexpr const char* kStandInClipRemuxer = R"SH(#!/bin/sh
if [ "$1" = "--verify" ]; then
  if [ "$(cat "$2" 2>/dev/null)" = RIFF ]; then
    printf 'OK STUB 0x0, %s frames, 0.000 s, 4 bytes, sha256 %s\n' "${4:-0}" "$(sha256sum < "$2" | cut -c1-64)"
    exit 0
  fi
  printf 'FAIL 文件被截断\n'
  exit 1
fi
echo "$1" >> "$(dirname "$0")/calls.log"
name=$(basename "$1"); name=${name%.tqv}
what=$(cat "$1" 2>/dev/null)
case "$what" in
  ok)
    printf '@@[cv]+%s>##<frames 10 Progress:50\r\n' "$name"
    printf 'a line the tool ignores\r\n'
    printf '@@[cv]+%s>##<frames 20 Progress:100\r\n' "$name"
    printf 'RIFF' > "$2"
    exit 0 ;;
  hang)
    echo $$ > "$1.pid.part" && mv "$1.pid.part" "$1.pid"
    exec sleep 1000 ;;
  ignore)
    # SIGTERM stays ignored in sleep, which the shell becomes.
    trap '' TERM
    echo $$ > "$1.pid.part" && mv "$1.pid.part" "$1.pid"
    exec sleep 1000 ;;
  *)
    printf '@@[cv]-cannot read %s\r\n' "$name"
    exit 1 ;;
esac
)SH";
// clang-format on
