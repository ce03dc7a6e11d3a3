// The library's entry points, apart from the layer so that tests can compile the layer in.
#include "PlugInEntryPoints.h"
#include "Vym_StackPanel_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_StackPanel_Render, "StackPanel Render", 1000)
