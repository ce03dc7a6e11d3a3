// A mixer plug-in library: makes mixers through NewMixer and frees them through FreeMixer.
#pragma once

#include "QelPlugInBase.h"
#include "QelPlugInInstanceList.h"

class CQelMixerPlugInBase : public CQelPlugInBase {
 public:
  CQelMixerPlugInBase(const char* name, const char* filePath, win::ModuleHolder module, QEL_NEWMIXER newMixer,
                      QEL_FREEMIXER freeMixer, const CommonEntries& entries);
  ~CQelMixerPlugInBase() override;

  // A new mixer with this plug-in as its owner; null when the library gives none.
  // The mixer class belongs to the engine core, which sits above this library, so the owner is
  // set where the class is known: in the caller's code, as the template is used there.
  template <typename T = CQelMixerBase>
  T* NewInstance() {
    T* mixer = m_instances.Create();
    if (mixer) mixer->SetOwnerMixerPlugInBase(this);
    return mixer;
  }

  int GetInstanceCount() const override { return m_instances.GetCount(); }
  void FreeAllInstance() override { m_instances.FreeAll(); }

 private:
  CQelPlugInInstanceList<CQelMixerBase> m_instances;
};
