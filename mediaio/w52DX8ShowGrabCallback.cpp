/*
 * Answers only for ISampleGrabberCB and IUnknown, and passes each buffer the grabber delivers to
 * the grab information when one was given.
 */
#include "w52DX8ShowGrabCallback.h"

HRESULT Cw52DX8ShowGrabCallback::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_ISampleGrabberCB || iid == IID_IUnknown) {
    *object = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT Cw52DX8ShowGrabCallback::BufferCB(double sampleTime, BYTE* buffer, LONG length) {
  if (m_pInformation) m_pInformation->StoreFrame(sampleTime, buffer, length);
  return 0;
}
