/*
 * Opens the first video stream of an AVI file through the AVIFile functions and returns decoded
 * frames, either by frame number or by a fraction of the length. OpenFile fills in the file and
 * stream info, the length in seconds, the start frame and the frame count. GetAVIFrame decodes
 * forward from a key frame or from the last frame it decoded, and caches that last result so a
 * repeated request does no work. Close releases the frame decoder, then the stream, then the file,
 * and resets the cache; OpenFile calls it both first and on any failure.
 */
#include "DShowRenderMovieByVFW32.h"

#include <algorithm>

CDShowRenderMovieByVFW32::~CDShowRenderMovieByVFW32() { Close(); }

BOOL CDShowRenderMovieByVFW32::OpenFile(const char* path) {
  Close();
  bool ok = AVIFileOpenA(&m_pAviFile, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) == AVIERR_OK;
  ok = ok && AVIFileInfoA(m_pAviFile, &m_FileInfo, sizeof m_FileInfo) == AVIERR_OK;
  ok = ok && AVIFileGetStream(m_pAviFile, &m_pVideoStream, streamtypeVIDEO, 0) == AVIERR_OK;
  ok = ok && AVIStreamInfoA(m_pVideoStream, &m_StreamInfo, sizeof m_StreamInfo) == AVIERR_OK;
  if (ok) {
    // AVIStreamSampleToTime gives milliseconds, and the factor 0.001 turns them into seconds: 250
    // frames at 25 fps give 10000 ms, which becomes 10.0.
    m_fLength = static_cast<float>(AVIStreamSampleToTime(m_pVideoStream, AVIStreamLength(m_pVideoStream)) * 0.001);
    m_lStartFrame = AVIStreamStart(m_pVideoStream);
    m_lFrameCount = AVIStreamLength(m_pVideoStream);
    m_pGetFrame = AVIStreamGetFrameOpen(m_pVideoStream, nullptr);
    ok = m_pGetFrame != nullptr;
  }
  m_lLastDecoded = -1;
  m_pLastFrame = nullptr;
  if (!ok) Close();
  return ok ? TRUE : FALSE;
}

BITMAPINFOHEADER* CDShowRenderMovieByVFW32::GetAVIFrame(DWORD frame) {
  if (!m_pGetFrame) return nullptr;
  const LONG n = static_cast<LONG>(frame);
  if (n == m_lLastDecoded && m_pLastFrame) return m_pLastFrame;
  LONG from = n;
  if (m_lLastDecoded >= 0) {
    const LONG key = AVIStreamFindSample(m_pVideoStream, n, FIND_PREV | FIND_KEY);
    // Going forward, decoding starts at the later of the previous key frame and the frame after
    // the last one decoded, so no frame is decoded twice. For example, last 10, key 0, target 14
    // decodes frames 11 to 14. Going backward, decoding starts at the key frame.
    from = n > m_lLastDecoded ? std::max(key, m_lLastDecoded + 1) : key;
    // A negative key means no earlier key frame was found, so only the requested frame is decoded.
    if (from < 0) from = n;
  }
  BITMAPINFOHEADER* decoded = nullptr;
  for (LONG i = from; i <= n; ++i) decoded = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(m_pGetFrame, i));
  m_pLastFrame = decoded;
  // A failed decode clears the cache, so the next request starts again from a key frame.
  m_lLastDecoded = decoded ? n : -1;
  return decoded;
}

BITMAPINFOHEADER* CDShowRenderMovieByVFW32::GetAVIFrame(float fraction) {
  // The fraction scales the frame count and adds the start frame: a count of 100, start 0 and 0.5
  // give frame 50. A fraction of 1.0 gives GetEndFrame, which is one past the last frame.
  return GetAVIFrame(static_cast<DWORD>(static_cast<LONG>(m_lFrameCount * fraction) + m_lStartFrame));
}

void CDShowRenderMovieByVFW32::Close() {
  if (m_pGetFrame) AVIStreamGetFrameClose(m_pGetFrame);
  if (m_pVideoStream) AVIStreamRelease(m_pVideoStream);
  if (m_pAviFile) AVIFileRelease(m_pAviFile);
  m_pGetFrame = nullptr;
  m_pVideoStream = nullptr;
  m_pAviFile = nullptr;
  m_pLastFrame = nullptr;
  m_lLastDecoded = -1;
}
