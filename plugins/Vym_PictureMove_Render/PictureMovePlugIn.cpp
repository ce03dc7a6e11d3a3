// The library's entry points; the layer's own code stays free of them so tests can compile it in.
#include "PlugInEntryPoints.h"
#include "Vym_PictureMove_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_PictureMove_Render, "PictureMove Render", 26000)
