// The library's entry points; the layer's own code stays free of them so tests can compile it in.
#include "PlugInEntryPoints.h"
#include "Vym_Panel_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_Panel_Render, "Panel Render", 30000)
