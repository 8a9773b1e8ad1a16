// GL setup and teardown of the effect. Everything here runs with the host's context current.
#include "plugin/Sentrylume.h"

bool Sentrylume::createGLResources() { return true; }

void Sentrylume::destroyGLResources() {}
