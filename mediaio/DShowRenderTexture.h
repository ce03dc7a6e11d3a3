// CDShowRenderTexture: a video renderer that draws nothing; it copies every RGB24 frame it
// receives into a 32-bit pixel buffer (B, G, R, 255, top row first) that the render thread
// uploads into a texture.
#pragma once

#include <atomic>
#include <mutex>

#include "dshow/dshow.h"

VELMORA_DEFINE_GUID(CLSID_DShowRenderTexture, 0x3EED8ABF, 0xE1DD, 0x4B29, 0x8E, 0x8D, 0x89, 0xF9, 0x68, 0x36, 0x6C, 0x46);

class CDShowRenderTexture : public CBaseVideoRenderer {
 public:
  CDShowRenderTexture(IUnknown* outer, HRESULT* result);
  ~CDShowRenderTexture() override;

  HRESULT InitDeviceObjects(IGraphBuilder* graph);
  HRESULT Connect(IGraphBuilder* graph, IBaseFilter* source);
  HRESULT Disconnect();
  void DeleteDeviceObjects();

  void SetNoSampling(bool noSampling) { m_bNoSampling = noSampling; }
  BYTE* GetPixelBuffer() const { return m_pPixelBuffer; }
  IPin* GetInPin() const { return m_pInPin; }

  // The streaming thread writes whole frames under this lock; a reader that holds it while
  // copying the buffer sees one whole frame.
  void LockPixelBuffer() { m_PixelLock.lock(); }
  void UnlockPixelBuffer() { m_PixelLock.unlock(); }

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT ShouldDrawSampleNow(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  void OnReceiveFirstSample(IMediaSample* sample) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

  std::atomic<bool> m_bNoSampling{false};
  BYTE* m_pPixelBuffer = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nSourceStride = 0;
  IGraphBuilder* m_pGraphBuilder = nullptr;
  IPin* m_pInPin = nullptr;
  IPin* m_pOutputPin = nullptr;

 private:
  void FreePixelBuffer();

  std::mutex m_PixelLock;
  bool m_bTopDown = false;
};
