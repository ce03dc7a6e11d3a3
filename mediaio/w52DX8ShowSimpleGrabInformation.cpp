/*
 * Holds the latest frame the grabber delivered. GetMediaInfo sizes the buffer from the connected
 * video type, and StoreFrame copies each frame in under m_Lock, clamped to the buffer size.
 * m_dSampleTime stays -1 until a frame is stored.
 */
#include "w52DX8ShowSimpleGrabInformation.h"

#include <cstring>
#include <new>

Cw52DX8ShowSimpleGrabInformation::~Cw52DX8ShowSimpleGrabInformation() { delete[] m_pBuffer; }

bool Cw52DX8ShowSimpleGrabInformation::AllocateBuffer(LONG size) {
  std::lock_guard<std::mutex> lock(m_Lock);
  delete[] m_pBuffer;
  m_pBuffer = nullptr;
  m_lBufferSize = 0;
  m_lBytesUsed = 0;
  // A size of zero or less leaves the buffer freed and returns false.
  if (size <= 0) return false;
  m_pBuffer = new (std::nothrow) BYTE[static_cast<std::size_t>(size)]();
  if (!m_pBuffer) return false;
  m_lBufferSize = size;
  return true;
}

HRESULT Cw52DX8ShowSimpleGrabInformation::GetMediaInfo(const AM_MEDIA_TYPE& type) {
  if (!(type.formattype == FORMAT_VideoInfo) || type.cbFormat < sizeof(VIDEOINFOHEADER) || !type.pbFormat)
    return E_FAIL;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
  const BITMAPINFOHEADER& in = vih->bmiHeader;
  const LONG height = in.biHeight < 0 ? -in.biHeight : in.biHeight;
  if (in.biWidth <= 0 || in.biWidth > 16384 || height <= 0 || height > 16384 || in.biBitCount == 0 || in.biBitCount > 32)
    return E_FAIL;
  // Rows are padded to 4 bytes: 24 bits at width 641 give 1923 bytes, rounded up to 1924. A bit
  // count below 8 gives a zero row, so AllocateBuffer fails and the result is E_OUTOFMEMORY.
  const LONG row = (in.biBitCount / 8 * in.biWidth + 3) & ~3;
  m_BitmapInfoHeader = in;
  m_BitmapInfoHeader.biCompression = BI_RGB;
  // At most 16384 rows of 65536 bytes, which is 2^30 bytes and fits in a LONG.
  m_BitmapInfoHeader.biSizeImage = static_cast<DWORD>(height * row);
  m_rtTimePerFrame = vih->AvgTimePerFrame;
  return AllocateBuffer(height * row) ? S_OK : E_OUTOFMEMORY;
}

void Cw52DX8ShowSimpleGrabInformation::StoreFrame(double sampleTime, const BYTE* data, LONG length) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (!m_pBuffer || !data || length < 0) return;
  // A longer sample is cut to the buffer size. A shorter one is copied whole, and m_lBytesUsed
  // records its length.
  const LONG n = length < m_lBufferSize ? length : m_lBufferSize;
  std::memcpy(m_pBuffer, data, static_cast<std::size_t>(n));
  m_lBytesUsed = n;
  m_dSampleTime = sampleTime;  // last: a reader that sees the time sees the frame
}
