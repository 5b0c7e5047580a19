// recmorph.com: the console launcher beside the window program recmorph.exe (Windows only).
//
// cmd and PowerShell find recmorph.com before recmorph.exe when the user types "recmorph", and
// wait for it: it starts recmorph.exe with the same arguments and this console's standard handles,
// waits for it and ends with its exit status. So "recmorph --batch ..." prints its rows in the
// console and sets %ERRORLEVEL%, while recmorph.exe started from the Start menu or Explorer opens
// its dialog without a console window.
#include "kernel/console_launcher.h"

int main() {
  return kernel::RunWindowProgramBeside(L".exe");
}
