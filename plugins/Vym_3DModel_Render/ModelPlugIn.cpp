// The library's entry points; the layer's own code stays free of them so tests can compile it in.
#include "PlugInEntryPoints.h"
#include "Vym_3DModel_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_3DModel_Render, "3D-Model Render", 8001)
