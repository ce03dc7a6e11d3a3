// CDShowMakeMovieByVFW32: writes the movie export, an AVI file with one 24-bit video stream
// through the chosen compressor, optionally preceded by the sound track's audio stream.
#pragma once

#include "dshow/dshow.h"
#include "dshow/vfw.h"
#include "mfc/cstring.h"

class CDShowMakeMovieByVFW32 {
 public:
  CDShowMakeMovieByVFW32();
  CDShowMakeMovieByVFW32(const CDShowMakeMovieByVFW32&) = delete;
  CDShowMakeMovieByVFW32& operator=(const CDShowMakeMovieByVFW32&) = delete;

  // Asks for the compressor; the default asks through DoSelectCompress.
  virtual BOOL OnNotifyCompressConfig(HWND parent);
  virtual ~CDShowMakeMovieByVFW32();

  void SetFramePerSec(DWORD framesPerSecond) { m_dwFramePerSec = framesPerSecond; }
  DWORD GetFramePerSec() const { return m_dwFramePerSec; }
  void SetEndianConvert(bool convert) { m_bEndianConvert = convert; }
  void SetReverseHeight(bool reverse) { m_bReverseHeight = reverse; }
  bool GetReverseHeight() const { return m_bReverseHeight; }
  void SetSoundTrackPath(const char* path) { m_strSoundTrackPath = path; }
  void SetSoundTimeLength(float seconds) { m_fSoundTimeLength = seconds; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }

  BOOL CreateFileA(const char* path, int width, int height, HWND parent);
  BOOL DoSelectCompress(HWND parent);
  // One frame of height rows of (width * 3 + 3) & ~3 bytes, rows as the caller's DIB has them.
  LONG WriteStream(DWORD* pixels);
  // Ends the movie and stores the file: FALSE when it could not be stored whole (a frame that
  // could not be written, a full disk); the partial file is then gone, unless the target is a
  // fifo or device, and GetOsError gives the system's reason.
  BOOL Close();
  int GetOsError() const { return m_iOsError; }

  AVICOMPRESSOPTIONS m_CompressOptions{};
  AVICOMPRESSOPTIONS* m_pCompressOptions;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nFrameIndex = 0;
  bool m_bOptionsAllocated = false;
  BYTE* m_pConvertBuffer = nullptr;
  BITMAPINFOHEADER m_VideoFormat{};
  PAVIFILE m_pAviFile = nullptr;
  PAVISTREAM m_pVideoStream = nullptr;
  PAVISTREAM m_pCompressedStream = nullptr;
  AVISTREAMINFOA m_StreamInfo{};
  DWORD m_dwFramePerSec = 30;
  CString m_strSoundTrackPath;
  float m_fSoundTimeLength = -1.0f;
  bool m_bEndianConvert = false;
  bool m_bReverseHeight = false;

 protected:
  BOOL CopyStream(PAVIFILE file, PAVISTREAM source);

 private:
  void FreeConvertBuffer();
  bool m_bSoundWriteFailed = false;
  int m_iOsError = 0;
};
