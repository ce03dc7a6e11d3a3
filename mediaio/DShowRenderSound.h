// CDShowRenderSound: plays a sound file through its own graph, positioned in media time.
#pragma once

#include "DShowBase.h"

class CDShowRenderSound {
 public:
  CDShowRenderSound() = default;
  virtual ~CDShowRenderSound();
  CDShowRenderSound(const CDShowRenderSound&) = delete;
  CDShowRenderSound& operator=(const CDShowRenderSound&) = delete;

  HRESULT LoadFromFile(const char* path);
  HRESULT ChangeMediaControlState(PLAYSTATE state);
  // Absolute position in 100-ns units; the stop position stays.
  HRESULT SetPosition(LONGLONG time);

  IGraphBuilder* m_pGraphBuilder = nullptr;
  IMediaControl* m_pMediaControl = nullptr;
  IMediaSeeking* m_pMediaSeeking = nullptr;
  PLAYSTATE m_PlayState = Stopped;

 protected:
  HRESULT CreateInterfaces();
  void FreeInterfaces();
};
