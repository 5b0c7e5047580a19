// Creating a text or data file for writing by its UTF-8 or wide path, and the line end of the
// platform's text files.
#pragma once

#include <cstdio>
#include <string>

namespace kernel {

// The line end of the text files the programs save for people to read (a log, a CSV report):
// "\r\n" on Windows, "\n" on POSIX.
extern const char kTextLineEnd[];

// Creates the file at path for writing in binary mode (bytes unchanged) and answers its stream,
// which the caller closes with fclose. With mustBeNew the call fails when anything is at path
// already; otherwise an existing file is emptied. On Windows the name reaches the system as
// UTF-16 in any length (kernel/system_path_win32.h). Null on failure, with errno set (ENOENT,
// EEXIST, EACCES, ENAMETOOLONG, ...). Any thread.
std::FILE* CreateFileForWriting(const std::wstring& path, bool mustBeNew);

}  // namespace kernel
