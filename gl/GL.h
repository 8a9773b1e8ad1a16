// The one place that decides how GL is declared: GLEW's header in every build.
#pragma once
#include <GL/glew.h>
