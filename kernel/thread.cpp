// What the thread does alike on every platform: the name's length, the trampoline that names the
// thread and marks its end, and the end marker itself.
#include "kernel/thread.h"

namespace kernel {

std::unique_ptr<Thread> Thread::Start(const std::string& name, std::function<void()> body) {
  // Linux keeps 15 bytes of a thread's name and refuses a longer one whole; every platform keeps
  // the same 15, so that a name reads alike everywhere.
  std::unique_ptr<Thread> t(new Thread(name.substr(0, 15), std::move(body)));
  if (!t->Launch()) {
    t->m_joined = true;  // nothing to join
    return nullptr;
  }
  return t;
}

void* Thread::Trampoline(void* self) {
  auto* t = static_cast<Thread*>(self);
  // Named from inside, so that the name is in place before the body runs.
  NameCurrentThread(t->m_name);
  // Marks the thread as ended when its body returns, and also when a cancellation unwinds it.
  struct EndMarker {
    Thread& thread;
    ~EndMarker() { thread.MarkEnded(); }
  } marker{*t};
  t->m_body();
  return nullptr;
}

void Thread::MarkEnded() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended.store(true);
  }
  m_cv.notify_all();
}

Thread::~Thread() {
  Join();
}

bool Thread::HasEnded() const {
  return m_ended.load();
}

}  // namespace kernel
