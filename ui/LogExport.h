// Saving the log list as a text file.
#pragma once

#include <string>
#include <vector>

// Writes lines to the file at path (replacing it) as UTF-8, one line each ending in the
// platform's text line end (kernel::kTextLineEnd: "\r\n" on Windows, "\n" elsewhere), in the
// order given. Text that has no UTF-8 form is written as U+FFFD. Answers false when the file
// cannot be written whole (what was written is then removed). Any thread.
bool WriteLogFile(const std::wstring& path, const std::vector<std::wstring>& lines);
