// Child processes on CreateProcessW, job objects, GetExitCodeProcess, GetProcessTimes and the
// waits.
//
// The command line is built from the argument vector with the quoting rules that the C run-time
// of the child uses to split it again, so every argument reaches the child intact. The start-up
// record hands over the three standard handles (STARTF_USESTDHANDLES); handles are inherited,
// and the handle list of the extended start-up record limits the inheritance to exactly those
// three, so that no other inheritable handle of this process (another child's pipe) leaks. A -1
// standard handle is the NUL device. CREATE_NO_WINDOW keeps a console program from opening a
// console window of its own.
//
// Group and end-with-us: each child starts suspended, is put into a job object of its own with
// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, and only then runs, so that whatever it starts lands in the
// job too. Only this object holds the job's handle: TerminateJobObject ends the whole group, and
// when this process ends by any means the system closes the handle and the job's processes end.
//
// Ending politely: a console program started without a console window has no console that a
// Ctrl-C or Ctrl-Break could be sent to, and a window message reaches no console program, so
// RequestEnd ends the job at once as well, with the exit code that SIGTERM gives on POSIX.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "kernel/process.h"
#include "kernel/text_conv.h"
#include "kernel/wait_limit_win32.h"

namespace kernel {

namespace {

HANDLE Native(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Appends arg so that CommandLineToArgvW and the C run-time read it back unchanged: quoted only
// when it holds white space or a quote (or is empty); backslashes are doubled only before a
// quote, the closing one included.
void AppendArgument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i == arg.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += arg[i];
  }
  line += L'"';
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EINVAL;
  }
}

// An inheritable handle on the NUL device, or null.
HANDLE OpenNul() {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE h = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// The handle behind a descriptor, made inheritable (the child can only receive inheritable
// handles); null when the descriptor is not open.
HANDLE InheritableHandleOf(int fd) {
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

}  // namespace

std::unique_ptr<Process> Process::Launch(const std::vector<std::string>& argv,
                                         const StdHandles& handles, int* error) {
  std::wstring commandLine;
  for (const std::string& arg : argv) AppendArgument(commandLine, NarrowToWide(arg));
  const std::wstring program = NarrowToWide(argv[0]);

  HANDLE nul = nullptr;
  auto standard = [&](int fd) -> HANDLE {
    if (fd >= 0) return InheritableHandleOf(fd);
    if (nul == nullptr) nul = OpenNul();
    return nul;
  };
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = standard(handles.input);
  info.StartupInfo.hStdOutput = standard(handles.output);
  info.StartupInfo.hStdError = standard(handles.error);

  // The handle list names each handle once.
  std::vector<HANDLE> inherit;
  for (HANDLE h :
       {info.StartupInfo.hStdInput, info.StartupInfo.hStdOutput, info.StartupInfo.hStdError}) {
    bool listed = h == nullptr;
    for (HANDLE other : inherit) listed = listed || other == h;
    if (!listed) inherit.push_back(h);
  }
  SIZE_T attributeBytes = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
  std::vector<unsigned char> attributeBuffer(attributeBytes);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
  DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED;
  if (!inherit.empty() && attributeBytes > 0 &&
      ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes)) {
    if (::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                    inherit.data(), inherit.size() * sizeof(HANDLE), nullptr,
                                    nullptr)) {
      info.lpAttributeList = attributes;
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    } else {
      ::DeleteProcThreadAttributeList(attributes);
    }
  }
  if (info.lpAttributeList == nullptr) info.StartupInfo.cb = sizeof info.StartupInfo;

  // The program is named as well as heading the command line, so that it is never searched for.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  PROCESS_INFORMATION pi{};
  const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                        nullptr, nullptr, &info.StartupInfo, &pi);
  const DWORD lastError = started ? 0 : ::GetLastError();
  if (info.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(attributes);
  if (nul != nullptr) ::CloseHandle(nul);
  if (!started) {
    *error = ErrnoOf(lastError);
    return nullptr;
  }
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr ||
      !::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
      !::AssignProcessToJobObject(job, pi.hProcess)) {
    // A child outside a job could outlive us: it does not run at all.
    const DWORD jobError = ::GetLastError();
    ::TerminateProcess(pi.hProcess, 128 + 9);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    if (job != nullptr) ::CloseHandle(job);
    *error = ErrnoOf(jobError);
    return nullptr;
  }
  ::ResumeThread(pi.hThread);
  ::CloseHandle(pi.hThread);
  std::unique_ptr<Process> process(new Process(static_cast<pid_t>(pi.dwProcessId)));
  process->m_handle = reinterpret_cast<std::intptr_t>(pi.hProcess);
  process->m_job = reinterpret_cast<std::intptr_t>(job);
  return process;
}

Process::~Process() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ::CloseHandle(Native(m_job));
  ::CloseHandle(Native(m_handle));
}

void Process::ReapLocked(bool block) {
  if (m_reaped) return;
  const DWORD r = ::WaitForSingleObject(Native(m_handle), block ? INFINITE : 0);
  if (r == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(Native(m_handle), &code);
    m_reaped = true;
    m_exitCode = static_cast<int>(code);
  } else if (r == WAIT_FAILED) {
    // The handle is unusable; count the child as ended so that nobody waits for it forever.
    m_reaped = true;
    m_exitCode = 1;
  }
}

int Process::WaitForExit() {
  // The handle lives as long as this object, so the wait needs no lock.
  ::WaitForSingleObject(Native(m_handle), INFINITE);
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked(true);
  return m_exitCode;
}

int Process::WaitForExitFor(std::chrono::milliseconds limit) {
  // The handle lives as long as this object, so the wait needs no lock.
  ::WaitForSingleObject(Native(m_handle), WaitLimit(limit));
  return GetExitCode();
}

void Process::SendEndLocked(bool force) {
  // Both end the job at once (see above); the exit codes are the ones SIGKILL and SIGTERM give on
  // POSIX (128 + 9, 128 + 15), so that both platforms report them alike.
  ::TerminateJobObject(Native(m_job), force ? 128 + 9 : 128 + 15);
}

std::chrono::nanoseconds Process::CpuTimeLocked() {
  FILETIME created{}, exited{}, kernelTime{}, userTime{};
  if (!::GetProcessTimes(Native(m_handle), &created, &exited, &kernelTime, &userTime)) {
    return std::chrono::nanoseconds(-1);
  }
  auto ticks = [](const FILETIME& t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // FILETIME counts 100-nanosecond units.
  return std::chrono::nanoseconds((ticks(kernelTime) + ticks(userTime)) * 100);
}

}  // namespace kernel
