// The library's entry points; the layer's own code stays free of them so tests can compile it in.
#include "PlugInEntryPoints.h"
#include "Vym_Bump3DModel_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_Bump3DModel_Render, "Bump 3D-Model Render", 3002)
