// The stand-in converters. The conversion tests run themselves as ClipRemuxer or ffmpeg: the
// tool folder holds links of those names to the test program, whose main() looks at argv[0].
//
// A stand-in appends its arguments to $RECMORPH_STANDIN_DIR/calls (one call per line, arguments
// separated by a tab) and then follows the script $RECMORPH_STANDIN_DIR/<input file name>.do, one
// command per line (no script: exit 0):
//   out <text>         writes text to standard output; \r, \n, \t and \\ are escapes
//   write <text>       replaces the output file's content with text (escapes as for out)
//   repeat <n> <c>     writes the character c n times
//   flood <bytes>      writes lines of other text, bytes in all
//   sleep <ms>         sleeps
//   fds <file>         writes "<fd> <target>" for every open descriptor to file
//   exit <n>           exits with status n
//   kill <n>           raises signal n
//   hang               sleeps for ever
//   ignore-term        ignores SIGTERM from now on
//   pidfile <file>     writes its process id to file (renamed into place, so never read half)
//   await <file>       waits until file exists (a signal from the test)
//   spin-until <file>  uses the processor until file exists, writing nothing
//   drain              waits until the reader has taken everything written so far
//   partial            writes "RIFF" to its output file (the last argument for ClipRemuxer, the
//                      one before "-y" for ffmpeg)
// ClipRemuxer --verify AVI --frames N (the check of ffmpeg's AVI) is not logged; it answers the
// first line of $RECMORPH_STANDIN_DIR/<AVI file name>.verify, or else a sound file of N frames. A
// first line "hang" makes it write its process id to $RECMORPH_STANDIN_DIR/verify.pid and hang.
#pragma once

// True when argv[0] names a stand-in; StandInMain then never returns.
bool IsStandIn(const char* argv0);
[[noreturn]] void StandInMain(int argc, char** argv);
