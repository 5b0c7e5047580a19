// `recmorph --batch [--stall-timeout SECONDS] [--report FILE] FILE...`: converts the given
// recordings in one batch, without a window and without a display.
//
// Each FILE is made absolute and added as the file selection adds a picked file (a second file of
// the same name, compared without regard to case, is skipped with a note on standard error). A
// FILE that names a folder stands for the *.tqv recordings in it and in its subfolders, in path
// order (filelist/RecordingPaths.h). A FILE that names a FIFO or a device is refused before
// anything reads it, with a note on standard error. While the batch runs, every log line is written
// to standard output as the log list receives it, without its trailing CR LF; the engine's traces
// go to standard output as well. When the batch has ended, one line per row follows: the file name,
// a tab, the status.
//
// --stall-timeout SECONDS: a converter that for this long has used no processor time, written
// nothing and not grown its output is ended and its row fails (default 300; 0 turns it off).
//
// --report FILE: after the rows, the batch report (conversion/BatchReport.h) is written to FILE,
// as CSV or JSON by its extension (".csv", ".json"; another is a usage error). A report that
// cannot be written is named on standard error, and the status is 3 (unless a signal stopped the
// batch).
//
// Exit status: 0 when every row shows "√" and no FILE was refused, 1 otherwise (or when the batch
// could not start), 2 for a usage error, 3 when the report could not be written. The first SIGINT,
// SIGTERM or SIGHUP stops the batch (a running probe ends, the running converter is asked to end
// and ended by force after 2 s, no further row starts), the rows are printed, and the status is 128
// + the signal's number. A second signal ends the process at once, its converter with it. On
// Windows, Ctrl-C and Ctrl-Break count as SIGINT and closing the console as SIGHUP
// (kernel/stop_signals.h).
#pragma once

#include <string>
#include <vector>

// args: the arguments after --batch. toolFolder: where the converters are taken from; empty for
// the program's own folder. Answers the exit status.
int RunBatchCommand(const std::vector<std::string>& args, const std::wstring& toolFolder = L"");

// The usage text, for standard error.
const char* BatchUsage();
