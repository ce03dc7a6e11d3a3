// CDShowMovieReader: opens a movie with a rendered graph and hands out single frames as packed
// DIBs (a BITMAPINFOHEADER, then bottom-up 24-bit pixels) by frame number.
#pragma once

#include <string>

#include "dshow/dshow.h"

class CDShowMovieReader {
 public:
  CDShowMovieReader() = default;
  virtual ~CDShowMovieReader();
  CDShowMovieReader(const CDShowMovieReader&) = delete;
  CDShowMovieReader& operator=(const CDShowMovieReader&) = delete;

  bool Init(const char* path);
  BITMAPINFOHEADER* GetVideoFrame(LONGLONG frame);
  BITMAPINFOHEADER* GetVideoFrameRel(LONGLONG frames);
  LONGLONG GetVideoFrameCount() const { return m_llFrameCount; }
  double GetTimePerFrame() const { return m_dTimePerFrame; }
  double GetTotalSec() const { return static_cast<double>(m_llFrameCount) * m_dTimePerFrame; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  BYTE* GetDIBBuffer() const { return m_pDIBBuffer; }
  bool IsEmpty() const { return m_pDIBBuffer == nullptr; }
  // After a failed Init: the file was read, but holds no video stream to take frames from.
  bool HasNoVideo() const { return m_bNoVideo; }
  void Release();

 protected:
  BITMAPINFOHEADER* CopyCurrentImage();

  IGraphBuilder* m_pGraphBuilder = nullptr;
  IBasicVideo* m_pBasicVideo = nullptr;
  IMediaSeeking* m_pMediaSeeking = nullptr;
  LONGLONG m_llFrameCount = 0;
  double m_dTimePerFrame = 0.0;
  std::u16string m_wszPath;
  LONG m_lDIBBufferSize = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  BYTE* m_pDIBBuffer = nullptr;
  bool m_bNoVideo = false;
};
