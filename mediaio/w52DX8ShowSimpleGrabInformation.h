// Cw52DX8ShowSimpleGrabInformation: the latest frame a grabber delivered, with its time stamp.
#pragma once

#include <atomic>
#include <mutex>

#include "dshow/dshow.h"

class Cw52DX8ShowSimpleGrabInformation {
 public:
  Cw52DX8ShowSimpleGrabInformation() = default;
  virtual ~Cw52DX8ShowSimpleGrabInformation();
  Cw52DX8ShowSimpleGrabInformation(const Cw52DX8ShowSimpleGrabInformation&) = delete;
  Cw52DX8ShowSimpleGrabInformation& operator=(const Cw52DX8ShowSimpleGrabInformation&) = delete;

  // Frees the old buffer; false when the size is not positive or cannot be allocated.
  bool AllocateBuffer(LONG size);
  // Header (as BI_RGB with its image size), buffer and time per frame of the connected type.
  HRESULT GetMediaInfo(const AM_MEDIA_TYPE& type);
  // The streaming thread's copy of one frame: at most the buffer size, then the time stamp.
  void StoreFrame(double sampleTime, const BYTE* data, LONG length);

  // The writer holds this lock while it stores a frame; a reader that holds it while copying
  // sees one whole frame with its time.
  void Lock() { m_Lock.lock(); }
  void Unlock() { m_Lock.unlock(); }

  LONG m_lBufferSize = 0;
  std::atomic<double> m_dSampleTime{-1.0};
  LONG m_lBytesUsed = 0;
  BYTE* m_pBuffer = nullptr;
  BITMAPINFOHEADER m_BitmapInfoHeader{};
  REFERENCE_TIME m_rtDuration = 0;
  REFERENCE_TIME m_rtTimePerFrame = 0;

 private:
  std::mutex m_Lock;
};
