// Cw52DX8ShowGrabCallback: the sample grabber's buffer callback; copies each frame into the
// cache's grab information. The cache owns it, so it does not count references.
#pragma once

#include "dshow/dshow.h"
#include "w52DX8ShowSimpleGrabInformation.h"

class Cw52DX8ShowGrabCallback : public ISampleGrabberCB {
 public:
  explicit Cw52DX8ShowGrabCallback(Cw52DX8ShowSimpleGrabInformation* information) : m_pInformation(information) {}
  virtual ~Cw52DX8ShowGrabCallback() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double sampleTime, IMediaSample* sample) override { return 0; }
  HRESULT BufferCB(double sampleTime, BYTE* buffer, LONG length) override;

 private:
  Cw52DX8ShowSimpleGrabInformation* m_pInformation;
};
