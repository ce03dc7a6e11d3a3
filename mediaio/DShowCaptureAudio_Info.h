// CDShowCaptureAudio_Info: an audio capture device or input pin, by friendly name.
#pragma once

#include "dshow/dshow.h"
#include "mfc/cstring.h"

class CDShowCaptureAudio_Info {
 public:
  CDShowCaptureAudio_Info() = default;
  ~CDShowCaptureAudio_Info() { SafeRelease(m_pMoniker); }
  CDShowCaptureAudio_Info(const CDShowCaptureAudio_Info&) = delete;
  CDShowCaptureAudio_Info& operator=(const CDShowCaptureAudio_Info&) = delete;

  CString m_strFriendlyName;
  IMoniker* m_pMoniker = nullptr;
};
