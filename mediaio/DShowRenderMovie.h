// CDShowRenderMovie: plays movie files into the render-to-buffer renderer, keeping the source
// filter of every file it opened.
#pragma once

#include "DShowBase.h"
#include "DShowRenderTexture.h"
#include "mfc/cmapstringtoptr.h"

class CDShowRenderMovie : public CDShowBase {
 public:
  CDShowRenderMovie() = default;
  ~CDShowRenderMovie() override;

  HRESULT CreateInterfaces() override;
  void FreeInterfaces() override;

  HRESULT SetMediaSource(const char* path);
  HRESULT SetFramePosition(LONG time);
  HRESULT SetFramePositionRel(LONG time);
  void CheckMovieStatus();
  CDShowRenderTexture* GetRenderTexture() const { return m_pRenderTexture; }

 protected:
  IMediaSeeking* m_pMediaSeeking = nullptr;
  CDShowRenderTexture* m_pRenderTexture = nullptr;
  IBaseFilter* m_pCurrentSource = nullptr;  // never set
  CMapStringToPtr m_mapSourceFilter{10};
};
