// CDShowRenderMovieByVFW32: reads the frames of an AVI file through the AVI-file functions.
#pragma once

#include "dshow/dshow.h"
#include "dshow/vfw.h"

class CDShowRenderMovieByVFW32 {
 public:
  CDShowRenderMovieByVFW32() = default;
  virtual ~CDShowRenderMovieByVFW32();
  CDShowRenderMovieByVFW32(const CDShowRenderMovieByVFW32&) = delete;
  CDShowRenderMovieByVFW32& operator=(const CDShowRenderMovieByVFW32&) = delete;

  BOOL OpenFile(const char* path);
  BITMAPINFOHEADER* GetAVIFrame(DWORD frame);
  BITMAPINFOHEADER* GetAVIFrame(float fraction);
  void Close();

  const AVIFILEINFOA* GetFileInfo() const { return &m_FileInfo; }
  float GetTimeLength() const { return m_fLength; }
  LONG GetStartFrame() const { return m_lStartFrame; }
  // One past the last frame: the start plus the count.
  LONG GetEndFrame() const { return m_lStartFrame + m_lFrameCount; }
  int Width() const { return m_StreamInfo.rcFrame.right - m_StreamInfo.rcFrame.left; }
  int Height() const { return m_StreamInfo.rcFrame.bottom - m_StreamInfo.rcFrame.top; }

 protected:
  // Frame number held in m_pLastFrame, or -1 when nothing is cached; OpenFile and Close reset it.
  LONG m_lLastDecoded = -1;
  LONG m_lFrameCount = 0;
  PAVIFILE m_pAviFile = nullptr;
  PAVISTREAM m_pVideoStream = nullptr;
  AVIFILEINFOA m_FileInfo{};
  AVISTREAMINFOA m_StreamInfo{};
  // Stream length in seconds, set by OpenFile.
  float m_fLength = 0.0f;
  LONG m_lStartFrame = 0;
  PGETFRAME m_pGetFrame = nullptr;
  // Frame returned by the decoder. It is never freed here, and Close only drops the pointer.
  BITMAPINFOHEADER* m_pLastFrame = nullptr;
};
