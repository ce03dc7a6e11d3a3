// The library's entry points; the layer's own code stays free of them so tests can compile it in.
#include "PlugInEntryPoints.h"
#include "Vym_Movie_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_Movie_Render, "Movie Render", 6000)
