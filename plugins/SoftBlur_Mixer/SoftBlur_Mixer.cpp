#include "SoftBlur_Mixer.h"

#include "PlugInEntryPoints.h"

QEL_MIXER_PLUGIN_ENTRIES(CSoftBlur_Mixer, "SoftBlur Mixer", 2002)

CSoftBlur_Mixer::CSoftBlur_Mixer() = default;
CSoftBlur_Mixer::~CSoftBlur_Mixer() = default;
