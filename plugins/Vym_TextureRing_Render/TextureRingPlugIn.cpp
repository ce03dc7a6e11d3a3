// The library's entry points, apart from the layer so that tests can compile the layer in.
#include "PlugInEntryPoints.h"
#include "Vym_TextureRing_Render.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_TextureRing_Render, "TextureRing Render", 23000)
