// CDShow_CaptureDevice: one video capture device of the list, its name and its source filter.
#pragma once

#include "dshow/dshow.h"

class CDShow_CaptureDevice {
 public:
  CDShow_CaptureDevice() = default;
  ~CDShow_CaptureDevice() { SafeRelease(m_pSourceFilter); }
  CDShow_CaptureDevice(const CDShow_CaptureDevice&) = delete;
  CDShow_CaptureDevice& operator=(const CDShow_CaptureDevice&) = delete;

  char m_szFriendlyName[256] = {};  // UTF-8, at most 255 CP932 bytes of the name
  IBaseFilter* m_pSourceFilter = nullptr;
};
