// Text for standard output and standard error. A file name may hold any character but the
// separator: a line feed or a tab in a name would break a line of output in two or shift its
// columns, and an escape sequence would drive the terminal. Such characters are shown escaped.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace kernel {

// utf8 with every control character shown as an escape: a line feed, a carriage return and a tab
// as "\n", "\r", "\t"; any other C0 control and DEL as "\x" and two lower-case hex digits ("\x1b"
// for ESC); a C1 control (U+0080 to U+009F, which some terminals obey as well) as "\u" and four
// ("\u009b"). Everything else is kept byte for byte, the backslash included: Windows paths keep
// their separators, and the shown form is for reading, not for turning back. Whoever needs the
// exact name takes it from the batch report.
std::string EscapeControls(std::string_view utf8);

}  // namespace kernel
