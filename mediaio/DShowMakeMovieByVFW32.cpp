/*
 * Writes a movie as an AVI file through the Video for Windows AVIFile library, which the
 * constructor opens and the destructor closes. CreateFileA opens the file, copies in the sound
 * track when one is set, creates a 24-bit video stream, asks for a compressor and wraps the stream
 * in a compressed one. WriteStream then appends one key frame per call from frame 0, optionally
 * swapping bytes in a buffer sized at open time. Close finishes and releases the file. Calls must
 * come in the order CreateFileA, WriteStream, Close.
 */
#include "DShowMakeMovieByVFW32.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

CDShowMakeMovieByVFW32::CDShowMakeMovieByVFW32() : m_pCompressOptions(&m_CompressOptions) { AVIFileInit(); }

CDShowMakeMovieByVFW32::~CDShowMakeMovieByVFW32() {
  Close();
  FreeConvertBuffer();
  AVIFileExit();
}

void CDShowMakeMovieByVFW32::FreeConvertBuffer() {
  delete[] m_pConvertBuffer;
  m_pConvertBuffer = nullptr;
}

// Subclasses can override this to pick the compressor some other way; a FALSE result makes
// CreateFileA fail.
BOOL CDShowMakeMovieByVFW32::OnNotifyCompressConfig(HWND parent) { return DoSelectCompress(parent); }

BOOL CDShowMakeMovieByVFW32::CreateFileA(const char* path, int width, int height, HWND parent) {
  // Each side must be between 1 and 16384 pixels.
  if (!path || width <= 0 || height <= 0 || width > 16384 || height > 16384) return FALSE;
  m_iOsError = 0;
  if (AVIFileOpenA(&m_pAviFile, path, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) {
    // Only the open failure records errno; the later failures are reported by return value alone.
    m_iOsError = errno;
    return FALSE;
  }
  FreeConvertBuffer();

  m_bSoundWriteFailed = false;
  // The sound stream is copied before the video stream is created, and a sound file that cannot be
  // opened is passed over without error.
  if (!m_strSoundTrackPath.IsEmpty()) {
    PAVISTREAM sound = nullptr;
    if (AVIStreamOpenFromFileA(&sound, m_strSoundTrackPath, streamtypeAUDIO, 0, OF_SHARE_DENY_NONE, nullptr) ==
        AVIERR_OK) {
      CopyStream(m_pAviFile, sound);
      AVIStreamRelease(sound);
    }
  }
  // A sound track that could be read but not written would leave a movie without its sound.
  bool ok = !m_bSoundWriteFailed;

  m_nFrameIndex = 0;
  m_nWidth = width;
  m_nHeight = height;
  // Rows are 3 bytes per pixel, padded up to a multiple of 4: width 5 gives 15 bytes, and (15 + 3)
  // & ~3 is 16.
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  const DWORD imageSize = row * static_cast<DWORD>(height);
  m_pConvertBuffer = new BYTE[imageSize];
  m_VideoFormat = BITMAPINFOHEADER{};
  m_VideoFormat.biSize = sizeof(BITMAPINFOHEADER);
  m_VideoFormat.biWidth = width;
  m_VideoFormat.biHeight = height;
  m_VideoFormat.biPlanes = 1;
  m_VideoFormat.biBitCount = 24;
  m_VideoFormat.biCompression = BI_RGB;
  m_VideoFormat.biSizeImage = imageSize;
  m_StreamInfo = AVISTREAMINFOA{};
  m_StreamInfo.fccType = streamtypeVIDEO;
  m_StreamInfo.fccHandler = comptypeDIB;
  m_StreamInfo.dwScale = 1;
  // With a scale of 1, the rate is the frame count per second that SetFramePerSec set.
  m_StreamInfo.dwRate = m_dwFramePerSec;
  m_StreamInfo.dwSuggestedBufferSize = imageSize;
  // A quality of -1 leaves the choice to the compressor's default.
  m_StreamInfo.dwQuality = static_cast<DWORD>(-1);
  m_StreamInfo.rcFrame = RECT{0, 0, width, height};
  std::strcpy(m_StreamInfo.szName, "VIDEO");

  ok = ok && AVIFileCreateStreamA(m_pAviFile, &m_pVideoStream, &m_StreamInfo) == AVIERR_OK;
  // The compressor dialog runs only after the video stream exists, because DoSelectCompress hands
  // that stream to AVISaveOptions.
  ok = ok && OnNotifyCompressConfig(parent);
  ok = ok && AVIMakeCompressedStream(&m_pCompressedStream, m_pVideoStream, &m_CompressOptions, nullptr) == AVIERR_OK;
  // biClrUsed is zero here, so the format passed is just the 40-byte header.
  ok = ok && AVIStreamSetFormat(m_pCompressedStream, 0, &m_VideoFormat,
                                static_cast<LONG>(m_VideoFormat.biSize + m_VideoFormat.biClrUsed * 4)) == AVIERR_OK;
  if (ok) return TRUE;
  // Any failure closes whatever was opened and frees the convert buffer, leaving the object ready
  // for another CreateFileA.
  Close();
  FreeConvertBuffer();
  return FALSE;
}

BOOL CDShowMakeMovieByVFW32::DoSelectCompress(HWND parent) {
  // Options left from an earlier dialog are freed before the structure is zeroed for a new choice.
  if (m_bOptionsAllocated) {
    AVISaveOptionsFree(1, &m_pCompressOptions);
    m_bOptionsAllocated = false;
  }
  m_CompressOptions = AVICOMPRESSOPTIONS{};
  // A cancelled dialog returns FALSE, and the options are then not marked as allocated.
  if (!AVISaveOptions(parent, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, 1, &m_pVideoStream, &m_pCompressOptions))
    return FALSE;
  m_bOptionsAllocated = true;
  return TRUE;
}

LONG CDShowMakeMovieByVFW32::WriteStream(DWORD* pixels) {
  // Before CreateFileA succeeds, or after Close, a frame is dropped with a zero result.
  if (!m_pCompressedStream) return 0;
  if (!pixels) return AVIERR_BADPARAM;
  const LONG imageSize = static_cast<LONG>(m_VideoFormat.biSizeImage);
  BYTE* data = reinterpret_cast<BYTE*>(pixels);
  // The copy keeps the padded row stride, so the source must have the same layout. A pixel with
  // any channel at 255 becomes 254, 254, 254; every other pixel has its first and third bytes
  // swapped.
  if (m_bEndianConvert && m_pConvertBuffer) {
    const std::size_t row = static_cast<std::size_t>((m_nWidth * 3 + 3) & ~3);
    for (int y = 0; y < m_nHeight; ++y) {
      const BYTE* s = data + row * y;
      BYTE* d = m_pConvertBuffer + row * y;
      for (int x = 0; x < m_nWidth; ++x, s += 3, d += 3) {
        if (s[0] == 255 || s[1] == 255 || s[2] == 255) {
          d[0] = d[1] = d[2] = 254;
        } else {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
      }
    }
    data = m_pConvertBuffer;
  }
  // Every frame is written as a key frame at the next index, and the index advances even when the
  // write fails.
  const HRESULT hr = AVIStreamWrite(m_pCompressedStream, m_nFrameIndex, 1, data, imageSize, AVIIF_KEYFRAME, nullptr,
                                    nullptr);
  ++m_nFrameIndex;
  return hr;
}

BOOL CDShowMakeMovieByVFW32::Close() {
  if (m_bOptionsAllocated) {
    AVISaveOptionsFree(1, &m_pCompressOptions);
    m_bOptionsAllocated = false;
  }
  // Both streams are released before the file is finished; the pointers are then nulled, so a
  // second Close finds nothing to release.
  if (m_pVideoStream) AVIStreamRelease(m_pVideoStream);
  if (m_pCompressedStream) AVIStreamRelease(m_pCompressedStream);
  int error = 0;
  if (m_pAviFile) {
    error = AVIFileFinish(m_pAviFile);
    AVIFileRelease(m_pAviFile);
  }
  m_pVideoStream = nullptr;
  m_pCompressedStream = nullptr;
  m_pAviFile = nullptr;
  // A finish error replaces the stored error, and a clean finish keeps the earlier one.
  if (error) m_iOsError = error;
  return error ? FALSE : TRUE;
}

BOOL CDShowMakeMovieByVFW32::CopyStream(PAVIFILE file, PAVISTREAM source) {
  // start and last bound an inclusive range of samples.
  LONG start = AVIStreamStart(source);
  LONG last = start + AVIStreamLength(source) - 1;
  AVISTREAMINFOA info{};
  if (AVIStreamInfoA(source, &info, sizeof info) != AVIERR_OK) return FALSE;
  // The cut uses the integer quotient dwRate / dwScale as samples per second: rate 44100 with
  // scale 1 and 2.5 seconds gives 110250, so copying stops at start + 110250 when the stream is
  // longer.
  if (m_fSoundTimeLength > 0 && info.dwScale != 0) {
    const auto perSecond = static_cast<double>(info.dwRate / info.dwScale);
    const auto end = static_cast<LONG>(std::trunc(perSecond * m_fSoundTimeLength));
    if (start + end < last) last = start + end;
  }
  PAVISTREAM target = nullptr;
  if (AVIFileCreateStreamA(file, &target, &info) != AVIERR_OK) return FALSE;
  LONG formatSize = 0;
  // The first call only asks for the format's size; a stream whose format cannot be read is
  // dropped without marking the sound as failed.
  if (AVIStreamReadFormat(source, start, nullptr, &formatSize) != AVIERR_OK || formatSize <= 0) {
    AVIStreamRelease(target);
    return FALSE;
  }
  std::vector<BYTE> format(static_cast<std::size_t>(formatSize));
  if (AVIStreamReadFormat(source, start, format.data(), &formatSize) != AVIERR_OK ||
      AVIStreamSetFormat(target, 0, format.data(), formatSize) != AVIERR_OK) {
    AVIStreamRelease(target);
    // A format that was read but could not be written marks the sound as failed, and CreateFileA
    // then fails.
    m_bSoundWriteFailed = true;
    return FALSE;
  }
  std::vector<BYTE> buffer;
  while (start <= last) {
    LONG bytes = 0, samples = 0;
    // Each pass asks for a convenient block size first, then for 4096 samples if that size is
    // zero; a zero result from both ends the copy.
    if (AVIStreamRead(source, start, AVISTREAMREAD_CONVENIENT, nullptr, 0, &bytes, &samples) != AVIERR_OK) break;
    if ((bytes == 0 || samples == 0) &&
        AVIStreamRead(source, start, 4096, nullptr, 0, &bytes, &samples) != AVIERR_OK)
      break;
    if (bytes <= 0 || samples <= 0) break;
    if (buffer.size() < static_cast<std::size_t>(bytes)) buffer.resize(static_cast<std::size_t>(bytes));
    LONG bytesRead = 0, samplesRead = 0;
    if (AVIStreamRead(source, start, samples, buffer.data(), bytes, &bytesRead, &samplesRead) != AVIERR_OK) break;
    // A read that yields nothing ends the copy instead of asking for the same block for ever.
    if (samplesRead <= 0) break;
    if (AVIStreamWrite(target, start, samplesRead, buffer.data(), bytesRead, AVIIF_KEYFRAME, nullptr, nullptr) !=
        AVIERR_OK) {
      m_bSoundWriteFailed = true;
      break;
    }
    // The next read starts where this one stopped, so a short read loses no samples.
    start += samplesRead;
  }
  // The stream holds the file open, so it is released whether or not the copy was whole.
  AVIStreamRelease(target);
  // TRUE only when the loop passed the last sample of the range.
  return start > last ? TRUE : FALSE;
}
