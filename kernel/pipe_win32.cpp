// The pipe on CreatePipe, with inheritable ends as a child's standard handles need them. Each end
// is wrapped in a C run-time descriptor (_open_osfhandle), so that the header's int ends stay the
// same on both platforms; the process backend turns them back into handles (_get_osfhandle). Peek
// is PeekNamedPipe, which never waits; Read is ReadFile.
//
// Only the ends given as a child's standard handles reach it: the process backend names them in
// the child's handle list.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "kernel/pipe.h"

namespace kernel {

namespace {

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

std::unique_ptr<Pipe> Pipe::Create() {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return nullptr;
  const int readFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
  const int writeFd =
      ::_open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
  if (readFd < 0 || writeFd < 0) {
    // A descriptor owns its handle from here on; close each handle exactly once.
    if (readFd >= 0)
      ::_close(readFd);
    else
      ::CloseHandle(readEnd);
    if (writeFd >= 0)
      ::_close(writeFd);
    else
      ::CloseHandle(writeEnd);
    return nullptr;
  }
  return std::unique_ptr<Pipe>(new Pipe(readFd, writeFd));
}

Pipe::~Pipe() {
  ::_close(m_readFd);
  ::_close(m_writeFd);
}

bool Pipe::Peek(std::size_t& available) const {
  DWORD n = 0;
  if (!::PeekNamedPipe(HandleOf(m_readFd), nullptr, 0, nullptr, &n, nullptr)) return false;
  available = n;
  return true;
}

bool Pipe::Read(void* buffer, std::size_t size, std::size_t& got) const {
  got = 0;
  const DWORD want = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(HandleOf(m_readFd), buffer, want, &n, nullptr)) return false;
    if (n > 0) {
      got = n;
      return true;
    }
    // A writer's zero-byte write completes a read with nothing; wait for real data.
    if (want == 0) return false;
  }
}

}  // namespace kernel
