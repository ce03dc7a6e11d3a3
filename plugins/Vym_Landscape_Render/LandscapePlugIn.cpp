// The library's entry points; the layer's own code stays free of them so tests can compile it in.
#include "PlugInEntryPoints.h"
#include "Vym_Landscape_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_Landscape_Render, "Landscape Render", 10004)
