// The graph's helper filters: colour converter, sample grabber, null renderer, the default
// video renderer that keeps the current image, the audio renderer (internal to the layer).
#pragma once

#include <mutex>
#include <vector>

#include "dshow/qedit.h"
#include "dshow/streams.h"

namespace dshow {

// The default video renderer: takes RGB24 (so the graph converts other formats on the way),
// paces samples by the stream clock and keeps the latest frame for IBasicVideo.
class CVideoRendererFilter final : public CBaseVideoRenderer {
 public:
  CVideoRendererFilter();
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  void OnReceiveFirstSample(IMediaSample* sample) override { DoRenderSample(sample); }
  // The connected format; false when not connected.
  bool GetFormat(VIDEOINFOHEADER* format);
  // Header and pixels of the kept frame; false when there is none.
  bool CopyImage(std::vector<BYTE>* dib);
  void ClearImage();

 private:
  std::mutex m_imageLock;
  std::vector<BYTE> m_image;
};

// Video format helpers shared by the filters.
bool IsVideoInfo(const CMediaType* type, VIDEOINFOHEADER** vih);
void MakeVideoType(CMediaType* type, const GUID& subtype, int width, int height, WORD bits, DWORD compression,
                   DWORD imageSize, REFERENCE_TIME timePerFrame);
void MakeRgbType(CMediaType* type, int width, int height, int bits, REFERENCE_TIME timePerFrame);

}  // namespace dshow
