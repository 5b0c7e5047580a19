// `recmorph --batch [--stall-timeout SECONDS] [--report FILE] FILE...`: converts the given
// recordings in one batch, without a window and without a display.
//
// Each FILE is made absolute and listed. A FILE that names a folder stands for the *.tqv
// recordings in it and in its subfolders, in path order (filelist/RecordingPaths.h). One batch
// lists each file name once (compared without regard to case), so recordings whose names repeat
// (day1/cam01.tqv, day2/cam01.tqv) are converted in further batches of the same run, one after
// another (app/BatchHost.h); no AVI is written twice in the run. A path listed twice is listed
// once, with a note on standard error. A FILE that names a FIFO or a device is refused before
// anything reads it, with a note on standard error. A FILE that cannot be read, or a folder or
// entry below one that cannot be walked (missing, permission denied), is named on standard error
// with the reason ("recmorph: cannot read PATH: REASON") and in the report as a row of status
// "skipped" with the reason. While the batch runs, every log line is written
// to standard output as the log list receives it, without its trailing CR LF; the engine's traces
// go to standard output as well. When the batches have ended, one line per row follows, batch after
// batch: the file name, a tab, the status.
//
// --stall-timeout SECONDS: a converter that for this long has used no processor time, written
// nothing and not grown its output is ended and its row fails (default 300; 0 turns it off).
//
// --report FILE: after the rows, the batch report (conversion/BatchReport.h) is written to FILE,
// as CSV or JSON by its extension (".csv", ".json"; another is a usage error). A report that
// cannot be written is named on standard error, and the status is 3 (unless a signal stopped the
// batch).
//
// Exit status: 0 when every row of every batch shows "√" and no FILE was refused or unreadable, 1
// otherwise (or when the batch could not start), 2 for a usage error, 3 when the report could not
// be written. The first SIGINT, SIGTERM or SIGHUP stops the batch (a running probe ends, the
// running converter is asked to end and ended by force after 2 s, no further row or batch
// starts), the rows are printed, and the status is 128 + the signal's number. A second signal ends
// the process at once, its converter with it. On Windows, Ctrl-C and Ctrl-Break count as SIGINT and
// closing the console as SIGHUP (kernel/stop_signals.h).
#pragma once

#include <string>
#include <vector>

// args: the arguments after --batch. toolFolder: where the converters are taken from; empty for
// the program's own folder. Answers the exit status.
int RunBatchCommand(const std::vector<std::string>& args, const std::wstring& toolFolder = L"");

// The usage text, for standard error.
const char* BatchUsage();
