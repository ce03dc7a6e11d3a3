// CDShowCaptureCamera: the machine's video capture devices; the chosen one becomes the graph's
// source filter, ready for the render-to-buffer renderer.
#pragma once

#include "DShowBase.h"
#include "DShow_CaptureDevice.h"

class CDShowCaptureCamera : public CDShowBase {
 public:
  CDShowCaptureCamera() = default;
  ~CDShowCaptureCamera() override;

  HRESULT CreateInterfaces() override;
  void FreeInterfaces() override;
  // Called once per device found.
  virtual void CallBack_CaptureDevice(const char* name) {}

  HRESULT CaptureVideoSelect(const char* name);
  CDShow_CaptureDevice* QueryCaptureDevice(const char* name);
  const char* QueryCaptureDevice(int index);
  int GetCaptureDeviceNum() const { return m_pFilterList->GetCount(); }

 protected:
  HRESULT QueryCaptureDevices();
  void CaptureDeviceRelease();

  ICaptureGraphBuilder2* m_pCaptureGraphBuilder = nullptr;
};
