// What the stand-in converter (StandInConverter.h) does differently on each platform; one source
// per platform (StandInPlatform_posix.cpp, StandInPlatform_win32.cpp). Called by the stand-in's
// own single thread, except InstallStandInProgram, which a test calls.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport::standin {

// The path the stand-in was started as (its argv[0] where the system names no other).
std::filesystem::path StartedAs(const char* argv0);

// Puts a program named name (the platform's suffix added) into folder that runs this program.
bool InstallStandInProgram(const std::filesystem::path& folder, std::string_view name);

// Writes bytes to standard output, unbuffered and unchanged; ends the process (status 120) when
// the reader has gone.
void WriteOut(std::string_view bytes);

// This process's id.
long ProcessId();

// Waits until the process is ended from outside.
[[noreturn]] void WaitForEver();

// Runs a command that only some platforms know (fds, kill, ignore-term, drain); false when the
// command is unknown here.
bool RunPlatformCommand(const std::string& command, const std::string& argument);

}  // namespace testsupport::standin
