/*
 * Builds a render plug-in from a loaded module and its NewRender/FreeRender pair, and frees every
 * layer it still holds before the base closes the library.
 */
#include "QelRenderPlugInBase.h"

#include <utility>

CQelRenderPlugInBase::CQelRenderPlugInBase(const char* name, const char* filePath, win::ModuleHolder module,
                                           QEL_NEWRENDER newRender, QEL_FREERENDER freeRender,
                                           const CommonEntries& entries)
    : CQelPlugInBase(PLUGIN_RENDER, name, filePath, std::move(module), entries), m_instances(newRender, freeRender) {}

// Before the base closes the library.
CQelRenderPlugInBase::~CQelRenderPlugInBase() { FreeAllInstance(); }
