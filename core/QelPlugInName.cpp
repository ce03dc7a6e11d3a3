#include "QelPlugInName.h"

// The plug-in objects belong to the plug-in manager library; until its classes are part of the
// build the detail line stays empty.
const char* QelPlugInName(const CQelRenderPlugInBase*) { return ""; }
const char* QelPlugInName(const CQelMixerPlugInBase*) { return ""; }
