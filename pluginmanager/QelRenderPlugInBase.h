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
  // The layer class belongs to the engine core, which sits above this library, so the owner is
  // set where the class is known: in the caller's code, as the template is used there.
  template <typename T = CQelRenderBase>
  T* NewInstance() {
    T* layer = m_instances.Create();
    if (layer) layer->SetOwnerRenderPlugInBase(this);
    return layer;
  }

  // Frees one layer this plug-in made, before the library closes: for a layer the caller made
  // for its own use and never handed to the tree. False when the layer is not one of this
  // plug-in's.
  bool FreeInstance(CQelRenderBase* layer) { return layer && m_instances.Free(layer); }

  int GetInstanceCount() const override { return m_instances.GetCount(); }
  void FreeAllInstance() override { m_instances.FreeAll(); }

 private:
  CQelPlugInInstanceList<CQelRenderBase> m_instances;
};
