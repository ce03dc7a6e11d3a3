// One sound capture device as the device enumeration lists it.
#pragma once

#include "mfc/cstring.h"
#include "win/types.h"

class CQelSoundCaptureManager_SoundAdapter {
 public:
  // Null for the primary capture device; otherwise the enumeration's own GUID, valid for the
  // life of the process.
  GUID* m_pGuid = nullptr;
  CString m_strDescription;
};
