// The program's resources under the Win32 backend: the icons are the executable's own resources.
#include "classlayer/Resources.h"
#include "res/Templates.h"

void InitProgramResources() {
  SetStringTable(ProgramStringTable());
}
