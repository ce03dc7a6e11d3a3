/*
 * Builds a mixer plug-in from a loaded module and its NewMixer/FreeMixer pair, and frees every
 * mixer it still holds while the base still has the library open.
 */
#include "QelMixerPlugInBase.h"

#include <utility>

CQelMixerPlugInBase::CQelMixerPlugInBase(const char* name, const char* filePath, win::ModuleHolder module,
                                         QEL_NEWMIXER newMixer, QEL_FREEMIXER freeMixer, const CommonEntries& entries)
    : CQelPlugInBase(PLUGIN_MIXER, name, filePath, std::move(module), entries), m_instances(newMixer, freeMixer) {}

// Before the base closes the library.
CQelMixerPlugInBase::~CQelMixerPlugInBase() { FreeAllInstance(); }
