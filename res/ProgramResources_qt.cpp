// The program's resources under the Qt backend: the icons are Qt resources (recmorph.qrc).
#include <QtCore/qglobal.h>

#include "classlayer/Resources.h"
#include "res/Templates.h"

void InitProgramResources() {
  Q_INIT_RESOURCE(recmorph);
  SetStringTable(ProgramStringTable());
}
