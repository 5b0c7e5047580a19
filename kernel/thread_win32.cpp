// The thread on CreateThread. The timed join is WaitForSingleObject on the thread's handle; the
// forced stop is TerminateThread, which stops the thread wherever it is (it unwinds nothing and
// releases no lock the thread holds), so it stays the last resort the header says it is.
#include <windows.h>

#include "kernel/text_conv.h"
#include "kernel/thread.h"
#include "kernel/wait_limit_win32.h"

namespace kernel {

namespace {

HANDLE Native(std::uintptr_t thread) {
  return reinterpret_cast<HANDLE>(thread);
}

}  // namespace

bool Thread::Launch() {
  // A lambda inside a member may call the private trampoline; on x86-64 it has the thread
  // procedure's calling convention.
  LPTHREAD_START_ROUTINE proc = [](LPVOID self) -> DWORD {
    Thread::Trampoline(self);
    return 0;
  };
  HANDLE h = ::CreateThread(nullptr, 0, proc, this, 0, nullptr);
  if (h == nullptr) return false;
  m_thread = reinterpret_cast<std::uintptr_t>(h);
  return true;
}

// SetThreadDescription exists from Windows 10 1607 on; older systems keep the thread unnamed.
void Thread::NameCurrentThread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return;
  auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetThreadDescription")));
  if (set != nullptr) set(::GetCurrentThread(), NarrowToWide(name).c_str());
}

void Thread::Join() {
  if (m_joined) return;
  ::WaitForSingleObject(Native(m_thread), INFINITE);
  ::CloseHandle(Native(m_thread));
  m_joined = true;
}

bool Thread::TimedJoin(std::chrono::milliseconds limit) {
  if (m_joined) return true;
  if (::WaitForSingleObject(Native(m_thread), WaitLimit(limit)) != WAIT_OBJECT_0) return false;
  ::CloseHandle(Native(m_thread));
  m_joined = true;
  return true;
}

void Thread::Terminate() {
  if (m_joined) return;
  ::TerminateThread(Native(m_thread), 1);
  Join();
  // The body never returned, so its end marker never ran.
  MarkEnded();
}

}  // namespace kernel
