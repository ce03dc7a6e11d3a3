// The library's entry points, apart from the layer so that tests can compile the layer in.
#include "PlugInEntryPoints.h"
#include "Vym_StackRot_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_StackRot_Render, "StackRot Render", 25000)
