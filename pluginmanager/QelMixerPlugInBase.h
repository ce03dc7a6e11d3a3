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
  CQelMixerBase* NewInstance();

  int GetInstanceCount() const override { return m_instances.GetCount(); }
  void FreeAllInstance() override { m_instances.FreeAll(); }

 private:
  CQelPlugInInstanceList<CQelMixerBase> m_instances;
};
