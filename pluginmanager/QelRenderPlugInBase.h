// A render plug-in library: makes render layers through NewRender and frees them through
// FreeRender.
#pragma once

#include "QelPlugInBase.h"
#include "QelPlugInInstanceList.h"

class CQelRenderPlugInBase : public CQelPlugInBase {
 public:
  CQelRenderPlugInBase(const char* name, const char* filePath, win::ModuleHolder module, QEL_NEWRENDER newRender,
                       QEL_FREERENDER freeRender, const CommonEntries& entries);
  ~CQelRenderPlugInBase() override;

  // A new layer with this plug-in as its owner; null when the library gives none. The engine
  // is not touched: the caller names, numbers and registers the layer.
  CQelRenderBase* NewInstance();

  int GetInstanceCount() const override { return m_instances.GetCount(); }
  void FreeAllInstance() override { m_instances.FreeAll(); }

 private:
  CQelPlugInInstanceList<CQelRenderBase> m_instances;
};
