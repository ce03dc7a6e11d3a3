// Cw52DX8ShowGrabManagerCache: one opened movie whose video is decoded into the grab
// information through a sample grabber; it keeps its position and play state while unused.
#pragma once

#include "DShowBase.h"
#include "w52DX8ShowGrabCallback.h"
#include "w52DX8ShowSimpleGrabInformation.h"

class Cw52DX8ShowGrabManagerCache {
 public:
  Cw52DX8ShowGrabManagerCache();
  virtual ~Cw52DX8ShowGrabManagerCache();
  Cw52DX8ShowGrabManagerCache(const Cw52DX8ShowGrabManagerCache&) = delete;
  Cw52DX8ShowGrabManagerCache& operator=(const Cw52DX8ShowGrabManagerCache&) = delete;

  HRESULT LoadMediaFile(const char* path, int oneShot);
  HRESULT SetTimePosition(LONGLONG time);
  HRESULT SetSETimePosition(LONGLONG time);
  HRESULT ChangeMediaControlState(PLAYSTATE state);
  HRESULT ForceRun();
  HRESULT CheckMovieStatus();
  HRESULT WaitComplete(LONG milliseconds);
  bool IsEmpty() const { return m_pMediaDet == nullptr; }
  Cw52DX8ShowSimpleGrabInformation* GetGrabInformation() { return &m_GrabInformation; }

  Cw52DX8ShowGrabCallback* m_pGrabCallback;
  Cw52DX8ShowSimpleGrabInformation m_GrabInformation;
  IMediaDet* m_pMediaDet = nullptr;
  ISampleGrabber* m_pSampleGrabber = nullptr;
  IMediaSeeking* m_pMediaSeeking = nullptr;
  IMediaEvent* m_pMediaEvent = nullptr;
  IMediaControl* m_pMediaControl = nullptr;
  PLAYSTATE m_PlayState = Stopped;

 private:
  void ReleasePlayback();
};
