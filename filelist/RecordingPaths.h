// Turning what the operator names (files dropped on the list, files and folders on the command
// line) into the recordings to list.
//
// Each name becomes an absolute, lexically normalised path (relative names are taken from the
// current directory). An existing regular file is a recording when onlyTqv is false, or when its
// name ends in ".tqv" without regard to case. A folder stands for the regular files in it and in
// all of its subfolders whose names end in ".tqv" (without regard to case), in the order of their
// full paths (byte order). Links are followed, but no folder is entered twice (folders are known
// by their identity, kernel/file_identity.h), so a link back up the tree ends there. Anything
// else (a missing file, a FIFO, a device, a name that is not valid text) is rejected. A name or a
// folder below it that cannot be read (it does not exist, or permission is denied) is named with
// the reason, so that no recording is left out unsaid.
// Any thread; touches nothing but the file system's metadata.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A path that could not be read: a name as given (made absolute), a folder below one that could
// not be walked, or an entry in one whose kind could not be learnt (a dangling link is no
// recording and is not named). reason is the system's, in English ("No such file or directory",
// "Permission denied").
struct UnreadablePath {
  std::wstring path;
  std::wstring reason;
};

// Answers the recordings in the order of names; rejected (if not null) receives the names that
// gave none, as given; unreadable (if not null) every path that could not be read, in the order
// met.
std::vector<std::wstring> ExpandRecordingPaths(const std::vector<std::wstring>& names, bool onlyTqv,
                                               std::vector<std::wstring>* rejected,
                                               std::vector<UnreadablePath>* unreadable = nullptr);

// The toolkit's file dialog and drops hand over names as text, and a name whose bytes are not
// valid UTF-8 (GBK from an old archive) arrives with replacement characters, naming no file. When
// path names nothing and its file name holds U+FFFD, the folder is searched for the one entry
// that shows as that name, and the entry's exact name (kernel/text_conv.h keeps its bytes) is
// answered. Otherwise, or when several entries show alike, path is answered as it is.
std::wstring ResolveShownPath(const std::wstring& path);

// Splits a full path where its folder ends: after the last separator (kernel/path.h: '/' on
// POSIX; '\' or '/' on Windows), or on Windows after the colon of a drive letter that no
// separator follows ("C:a.tqv"). folder keeps that separator or colon, name is what follows; a UNC
// path "\\server\share\a.tqv" splits into "\\server\share\" and "a.tqv". A path without a folder
// is all name, with an empty folder. Any thread.
void SplitPath(std::wstring_view path, std::wstring* folder, std::wstring* name);
