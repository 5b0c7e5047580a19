// The event on a Win32 event object (CreateEventW, SetEvent, ResetEvent, WaitForSingleObject).
// The object's own reset policy does the work: an automatic-reset event is consumed by the wait
// that it releases. The mutex and flag of the header are not used on this platform.
#include <windows.h>

#include <new>

#include "kernel/event.h"
#include "kernel/wait_limit_win32.h"

namespace kernel {

namespace {

HANDLE Native(void* handle) {
  return static_cast<HANDLE>(handle);
}

}  // namespace

Event::Event(ResetPolicy policy, InitialState initial) : m_policy(policy), m_signaled(false) {
  m_handle = ::CreateEventW(nullptr, policy == ResetPolicy::kManual ? TRUE : FALSE,
                            initial == InitialState::kSignaled ? TRUE : FALSE, nullptr);
  // The system is out of objects: the same answer as an exhausted heap.
  if (m_handle == nullptr) throw std::bad_alloc();
}

Event::~Event() {
  ::CloseHandle(Native(m_handle));
}

void Event::Signal() {
  ::SetEvent(Native(m_handle));
}

void Event::Reset() {
  ::ResetEvent(Native(m_handle));
}

void Event::Wait() {
  ::WaitForSingleObject(Native(m_handle), INFINITE);
}

bool Event::TimedWait(std::chrono::milliseconds limit) {
  return ::WaitForSingleObject(Native(m_handle), WaitLimit(limit)) == WAIT_OBJECT_0;
}

bool Event::IsSignaled() const {
  if (::WaitForSingleObject(Native(m_handle), 0) != WAIT_OBJECT_0) return false;
  // A zero wait consumes an automatic-reset event; give the signal back. Another thread's wait
  // could slip in between, which only moves the consumption to that thread.
  if (m_policy == ResetPolicy::kAutomatic) ::SetEvent(Native(m_handle));
  return true;
}

}  // namespace kernel
