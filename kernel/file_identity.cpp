// What file identity means alike on every platform: two paths name the same file when both
// identities can be read and agree.
#include "kernel/file_identity.h"

namespace kernel {

bool IsSameFile(const std::string& a, const std::string& b) {
  FileIdentity ia;
  FileIdentity ib;
  return GetFileIdentity(a, &ia) && GetFileIdentity(b, &ib) && ia == ib;
}

}  // namespace kernel
