/*
 * Reads single frames from a movie file through a DirectShow graph built by RenderFile. Init gets
 * the graph, seeking and basic-video interfaces, renders the file, records the size, frame count
 * and time per frame, seeks to frame 0 and sizes a DIB buffer from a first GetCurrentImage.
 * GetVideoFrame and GetVideoFrameRel seek and copy the current image into that same buffer, so
 * each returned pointer is overwritten by the next call and freed by Release. Init must succeed
 * before frames can be read.
 */
#include "DShowMovieReader.h"

#include "MediaText.h"
#include "win/workstop.h"

CDShowMovieReader::~CDShowMovieReader() { Release(); }

bool CDShowMovieReader::Init(const char* path) {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&m_pGraphBuilder))))
    return false;
  if (FAILED(m_pGraphBuilder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking))))
    return false;
  if (FAILED(m_pGraphBuilder->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&m_pBasicVideo))))
    return false;
  const auto wide = mediaio::ToWidePath(path);
  // A path that cannot be converted to UTF-16 fails before the file is opened.
  if (!wide) return false;
  m_wszPath = *wide;
  // The flag is cleared on each Init, so it describes only the latest attempt.
  m_bNoVideo = false;
  // The open and the frame index look at the thread's stop as they read (E_ABORT).
  if (FAILED(m_pGraphBuilder->RenderFile(m_wszPath.c_str(), nullptr))) return false;
  // A load no longer wanted decodes no first frame, and keeps nothing it opened.
  if (win::WorkStopped("movie first frame")) {
    // Release frees the graph and its interfaces here, so a stopped load leaves IsEmpty true.
    Release();
    return false;
  }
  LONG width = 0, height = 0;
  if (FAILED(m_pBasicVideo->GetVideoSize(&width, &height)) || width <= 0 || height <= 0) {
    m_bNoVideo = true;  // rendered, so read: its streams are sound alone
    return false;
  }
  m_nWidth = width;
  m_nHeight = height;
  // Frame time format makes GetDuration a frame count and lets SetPositions take frame numbers.
  if (FAILED(m_pMediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME))) return false;
  if (FAILED(m_pMediaSeeking->GetDuration(&m_llFrameCount))) return false;
  LONGLONG start = 0;
  m_pMediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                AM_SEEKING_NoPositioning);
  delete[] m_pDIBBuffer;
  m_pDIBBuffer = nullptr;
  LONG size = 0;
  // Passing no buffer only asks for the size the packed DIB needs.
  if (FAILED(m_pBasicVideo->GetCurrentImage(&size, nullptr)) || size <= 0) return false;
  m_lDIBBufferSize = size;
  // 1024 zeroed bytes are added past the measured size, and CopyCurrentImage offers the whole
  // buffer as its capacity.
  m_pDIBBuffer = new BYTE[static_cast<std::size_t>(size) + 1024]();
  REFTIME perFrame = 0;
  m_pBasicVideo->get_AvgTimePerFrame(&perFrame);
  // REFTIME is in seconds, so GetTotalSec is frames times seconds per frame: 300 frames at 0.0333
  // give about 10 seconds.
  m_dTimePerFrame = perFrame;
  return true;
}

BITMAPINFOHEADER* CDShowMovieReader::CopyCurrentImage() {
  LONG size = m_lDIBBufferSize + 1024;
  // A failed copy returns null, and the buffer may then hold a partial or earlier frame.
  if (FAILED(m_pBasicVideo->GetCurrentImage(&size, reinterpret_cast<LONG*>(m_pDIBBuffer)))) return nullptr;
  return reinterpret_cast<BITMAPINFOHEADER*>(m_pDIBBuffer);
}

BITMAPINFOHEADER* CDShowMovieReader::GetVideoFrame(LONGLONG frame) {
  if (!m_pMediaSeeking || !m_pBasicVideo || !m_pDIBBuffer) return nullptr;
  // The key-frame flag lets the graph land on a key frame near the one asked for, so the image may
  // not be the exact frame.
  m_pMediaSeeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                AM_SEEKING_NoPositioning);
  return CopyCurrentImage();
}

BITMAPINFOHEADER* CDShowMovieReader::GetVideoFrameRel(LONGLONG frames) {
  if (!m_pMediaSeeking || !m_pBasicVideo || !m_pDIBBuffer) return nullptr;
  // The count is an offset from the current position and may be negative.
  m_pMediaSeeking->SetPositions(&frames, AM_SEEKING_RelativePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                AM_SEEKING_NoPositioning);
  return CopyCurrentImage();
}

void CDShowMovieReader::Release() {
  // The buffer goes first, so IsEmpty turns true, and then the interfaces are released; calling
  // Release twice does no harm.
  delete[] m_pDIBBuffer;
  m_pDIBBuffer = nullptr;
  SafeRelease(m_pBasicVideo);
  SafeRelease(m_pMediaSeeking);
  SafeRelease(m_pGraphBuilder);
}
