// The library's entry points, apart from the layer so that tests can compile the layer in.
#include "PlugInEntryPoints.h"
#include "Vym_LightPanel_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_LightPanel_Render, "LightPanel Render", 7000)
