// CDShowCaptureAudio: monitors an audio capture device through the sound renderer.
#pragma once

#include "DShowBase.h"
#include "DShowCaptureAudio_Info.h"

// Audio monitor built on the shared graph; the device and input-pin lists are owned by the object,
// and indexes into them drive selection.
class CDShowCaptureAudio : public CDShowBase {
 public:
  CDShowCaptureAudio();
  ~CDShowCaptureAudio() override;

  HRESULT CreateInterfaces() override;
  void FreeInterfaces() override;
  virtual HRESULT RenderPreviewStream();
  virtual void DestroyPreviewStream();
  // Returns the sound renderer found by RenderPreviewStream, or null before rendering and after
  // DestroyPreviewStream.
  virtual IBaseFilter* GetPlayBackFilter() { return m_pPlayBackFilter; }

  HRESULT QueryCaptureDevice();
  void OnSelChangeListCaptureDevices(int index);
  HRESULT OnSelchangeListInputPins(int index);
  HRESULT RecordStart();
  HRESULT RecordEnd();
  // Entries are CDShowCaptureAudio_Info records, in the order the selection handlers take as
  // indexes.
  CPtrList* GetCaptureDeviceList() const { return m_pDeviceList; }
  CPtrList* GetInputPinsList() const { return m_pInputPinList; }

 protected:
  static void ClearList(CPtrList* list);
  HRESULT SetAudioProperties();

  CPtrList* m_pDeviceList;
  CPtrList* m_pInputPinList;
  // When set, RecordStart runs the graph without rendering the preview again, and clears the flag.
  bool m_bStartPending = false;
  ICaptureGraphBuilder2* m_pCaptureGraphBuilder = nullptr;
  IBaseFilter* m_pCaptureFilter = nullptr;
  IBaseFilter* m_pPlayBackFilter = nullptr;
  // Held only when the capture builder inserted a Smart Tee; it is removed with the renderer.
  IBaseFilter* m_pTeeFilter = nullptr;
};
