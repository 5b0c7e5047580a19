// Stand-in converters: a test program acting as ClipRemuxer or ffmpeg, so that the engine, the
// dialog and `recmorph --batch` can be tested against converters that do exactly what a test asks.
//
// How it works: InstallStandIn puts a program of the converter's name into a tool folder that is
// this test program (a symbolic link on Linux, a copy on Windows). The engine starts it as it
// would start the converter; main() calls RunStandInIfAsked first, which sees the name it was
// started under and acts as that converter instead of running the tests.
//
// What it does is read from a script folder: $RECMORPH_STANDIN_DIR when set, else the folder the
// stand-in lies in. Every call appends its arguments (argv[0] first, separated by tabs) as one line
// to "calls" there (StandInCalls reads them back); then the stand-in follows the first script of
//   <recording or side file name>.do   (ClipRemuxer <recording> <output>, ffmpeg -i <side> <output>
//   -y) <converter name>.do                (ClipRemuxer.do, ffmpeg.do: the default for every call)
// and exits 0 at its end (no script: at once). A ClipRemuxer that reaches the end (not an
// "exit" command) first does what the real one does on success: writes "RIFF" as its output when
// the script wrote none, and the facts of the output ("facts" below) unless the script gave facts
// itself. One command per line:
//   out <text>         writes text to standard output; \r, \n, \t and \\ are escapes
//   write <text>       replaces the output file's content with text (escapes as for out)
//   repeat <n> <c>     writes the character c n times
//   flood <bytes>      writes lines of other text, bytes in all (tests/OutputFlood.h)
//   sleep <ms>         sleeps
//   exit <n>           exits with status n
//   hang               waits for ever
//   pidfile <file>     writes its process id to file (renamed into place, so never read half)
//   append-pid <file>  appends its process id as a line to file
//   await <file>       waits until file exists (a signal from the test)
//   spin-until <file>  uses the processor until file exists, writing nothing
//   partial            writes "RIFF" to its output file
//   facts              writes the facts ClipRemuxer gives of the AVI it read back ("@@[cv]=avi"
//                      with the output file's size now, "@@[cv]=sha256" with a made-up digest)
//   run <name>         follows one of the named scripts below
//   run-input          follows the named script that the input file holds (its whole content);
//                      any other content runs "fail"
// On Linux also:
//   fds <file>         writes "<fd> <target>" for every open descriptor to file
//   kill <n>           raises signal n
//   ignore-term        ignores SIGTERM from now on
//   fork <file>        starts a child of its own that writes its process id to file (a path as
//                      given) and waits for ever; goes on once the file is there
//   drain              waits until the reader has taken everything written so far
// In text and file names, {input} is the input file's path and {name} its file name cut before
// its first ".tqv" (as the converter protocol names a recording). A relative file name given to
// pidfile, append-pid, await or spin-until is in the script folder.
//
// Named scripts:
//   ok      two progress lines with a line between them that the engine ignores, then "RIFF" as
//           the output; exit 0
//   hang    writes its process id to {input}.pid and waits for ever
//   ignore  the same, but ignores SIGTERM first, so that only a kill ends it
//   fail    one error line naming the recording; exit 1
//
// "ClipRemuxer --verify <avi> --frames <n>" (the check of ffmpeg's AVI) is not a conversion: it is
// not logged and follows no script; it answers the first line of <avi file name>.verify in the
// script folder, or else a sound file of n frames, and exits 0 for an answer starting "OK ". A
// first line "hang" makes it write its process id to verify.pid in the script folder and hang.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Call first thing in main(): when the program was started as a stand-in converter it acts as
// one and never returns; otherwise it returns at once.
void RunStandInIfAsked(int argc, char** argv);

// Makes the converter `name` ("ClipRemuxer" or "ffmpeg"; the platform's program name is made
// from it) in folder, acting as a stand-in. False when it cannot be made.
bool InstallStandIn(const std::filesystem::path& folder, std::string_view name);

// Writes a script (see above) into the script folder, as <name>.do.
bool WriteStandInScript(const std::filesystem::path& scriptFolder, std::string_view name,
                        std::string_view script);

// Every call the stand-ins with this script folder received, each as its argument vector.
std::vector<std::vector<std::string>> StandInCalls(const std::filesystem::path& scriptFolder);

}  // namespace testsupport
