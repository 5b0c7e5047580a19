// The thread on pthreads. std::thread is not used because the forced stop needs pthread_cancel,
// whose unwinding must not cross a noexcept frame of the standard library.
#include "kernel/thread.h"

#include <pthread.h>

#include <type_traits>

namespace kernel {

namespace {

static_assert(std::is_integral_v<pthread_t> && sizeof(pthread_t) <= sizeof(std::uintptr_t),
              "a pthread_t is kept in an integer member");

pthread_t Native(std::uintptr_t thread) {
  return static_cast<pthread_t>(thread);
}

}  // namespace

bool Thread::Launch() {
  pthread_t thread{};
  if (::pthread_create(&thread, nullptr, &Thread::Trampoline, this) != 0) return false;
  m_thread = static_cast<std::uintptr_t>(thread);
  return true;
}

void Thread::NameCurrentThread(const std::string& name) {
  ::pthread_setname_np(::pthread_self(), name.c_str());
}

void Thread::Join() {
  if (m_joined) return;
  ::pthread_join(Native(m_thread), nullptr);
  m_joined = true;
}

bool Thread::TimedJoin(std::chrono::milliseconds limit) {
  if (m_joined) return true;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, limit, [this] { return m_ended.load(); })) return false;
  }
  // The body has returned; only the thread's exit remains, which does not block.
  Join();
  return true;
}

void Thread::Terminate() {
  if (m_joined) return;
  ::pthread_cancel(Native(m_thread));
  Join();
}

}  // namespace kernel
