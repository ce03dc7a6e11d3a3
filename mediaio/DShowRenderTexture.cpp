/*
 * Implements a video renderer that accepts only uncompressed RGB24 video and copies each frame,
 * row by row, into a 32-bit buffer sized in SetMediaType. InitDeviceObjects adds the filter to a
 * graph and finds its "In" pin. Connect joins a source's output pin to that pin, and Disconnect
 * and DeleteDeviceObjects undo these steps. m_bNoSampling gates the copy: every setup or teardown
 * step sets it, and in this file only a successful Connect clears it. The pixel buffer is created,
 * freed, cleared and written under m_PixelLock, which readers share through LockPixelBuffer.
 */
#include "DShowRenderTexture.h"

#include <cstring>
#include <new>

CDShowRenderTexture::CDShowRenderTexture(IUnknown* outer, HRESULT* result)
    : CBaseVideoRenderer(CLSID_DShowRenderTexture, "TEXTURERENDERER", outer, result) {
  // Overwrites whatever the base constructor stored in *result with 0.
  if (result) *result = 0;
}

CDShowRenderTexture::~CDShowRenderTexture() {
  DeleteDeviceObjects();
  FreePixelBuffer();
}

void CDShowRenderTexture::FreePixelBuffer() {
  std::lock_guard<std::mutex> lock(m_PixelLock);
  delete[] m_pPixelBuffer;
  m_pPixelBuffer = nullptr;
}

HRESULT CDShowRenderTexture::InitDeviceObjects(IGraphBuilder* graph) {
  // Set before any check, so no sample is copied while the pins change, even when the call fails
  // early.
  m_bNoSampling = true;
  if (!graph) return E_POINTER;
  m_pGraphBuilder = graph;
  HRESULT hr = graph->AddFilter(this, u"TEXTURERENDERER");
  if (FAILED(hr)) return hr;
  SafeRelease(m_pInPin);
  return FindPin(u"In", &m_pInPin);
}

HRESULT CDShowRenderTexture::Connect(IGraphBuilder* graph, IBaseFilter* source) {
  m_bNoSampling = true;
  if (!source) return E_POINTER;
  // The graph stored by InitDeviceObjects takes precedence; the argument is used only when none is
  // stored.
  IGraphBuilder* builder = m_pGraphBuilder ? m_pGraphBuilder : graph;
  if (!builder) return E_FAIL;
  HRESULT hr;
  if (!m_pInPin && FAILED(hr = FindPin(u"In", &m_pInPin))) return hr;
  IPin* out = nullptr;
  // A pin named "Output" is tried first.
  hr = source->FindPin(u"Output", &out);
  if (FAILED(hr)) {
    // No "Output" pin: the source's first output pin.
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(source->EnumPins(&pins))) {
      IPin* pin = nullptr;
      // Next returns S_OK only when it fills the one requested pin. Input pins are released at
      // once, and the first output pin found is kept with its reference.
      while (!out && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        if (dir == PINDIR_OUTPUT) out = pin;
        else pin->Release();
      }
      pins->Release();
    }
    if (!out) return hr;
  }
  // On success the reference held in out passes to m_pOutputPin; on failure it is released.
  hr = builder->Connect(out, m_pInPin);
  if (FAILED(hr)) {
    out->Release();
    return hr;
  }
  SafeRelease(m_pOutputPin);
  m_pOutputPin = out;
  m_bNoSampling = false;
  return 0;
}

HRESULT CDShowRenderTexture::Disconnect() {
  m_bNoSampling = true;
  FreePixelBuffer();
  // Both ends of the source's link are disconnected, the peer first and then the pin itself.
  if (m_pGraphBuilder && m_pOutputPin) {
    IPin* other = nullptr;
    if (SUCCEEDED(m_pOutputPin->ConnectedTo(&other))) {
      m_pGraphBuilder->Disconnect(other);
      other->Release();
    }
    m_pGraphBuilder->Disconnect(m_pOutputPin);
  }
  // Our own end too, so that a later Connect finds the pin free.
  if (m_pGraphBuilder && m_pInPin) {
    IPin* other = nullptr;
    if (SUCCEEDED(m_pInPin->ConnectedTo(&other))) {
      m_pGraphBuilder->Disconnect(other);
      other->Release();
    }
    m_pGraphBuilder->Disconnect(m_pInPin);
  }
  SafeRelease(m_pOutputPin);
  return 0;
}

void CDShowRenderTexture::DeleteDeviceObjects() {
  m_bNoSampling = true;
  if (!m_pGraphBuilder) return;
  {
    std::lock_guard<std::mutex> lock(m_PixelLock);
    // The buffer is cleared to zero (width × height × 4 bytes), so a reader sees black after
    // teardown.
    if (m_pPixelBuffer) std::memset(m_pPixelBuffer, 0, static_cast<std::size_t>(m_nWidth) * m_nHeight * 4);
  }
  if (m_pOutputPin) m_pGraphBuilder->Disconnect(m_pOutputPin);
  SafeRelease(m_pOutputPin);
  IGraphBuilder* graph = m_pGraphBuilder;
  // Clearing the pointer first makes any later DeleteDeviceObjects return at the check above.
  m_pGraphBuilder = nullptr;
  SafeRelease(m_pInPin);
  AddRef();  // the graph's reference may be the last but ours
  graph->RemoveFilter(this);
  ReleaseImpl();
}

HRESULT CDShowRenderTexture::CheckMediaType(const CMediaType* type) {
  // A format other than VideoInfo gives E_INVALIDARG; a type other than video RGB24 gives E_FAIL.
  if (!(type->formattype == FORMAT_VideoInfo)) return E_INVALIDARG;
  if (!(type->majortype == MEDIATYPE_Video) || !(type->subtype == MEDIASUBTYPE_RGB24)) return E_FAIL;
  if (type->cbFormat < sizeof(VIDEOINFOHEADER) || !type->pbFormat) return E_INVALIDARG;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
  const LONG h = vih->bmiHeader.biHeight;
  // Width must be 1 to 16384 and height nonzero with a magnitude of at most 16384. A negative
  // height, such as -480, marks top-down rows and is accepted.
  if (vih->bmiHeader.biWidth <= 0 || vih->bmiHeader.biWidth > 16384 || h == 0 || h > 16384 || h < -16384)
    return E_INVALIDARG;
  return 0;
}

HRESULT CDShowRenderTexture::SetMediaType(const CMediaType* type) {
  if (CheckMediaType(type) != 0) return E_FAIL;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
  std::lock_guard<std::mutex> lock(m_PixelLock);
  m_nWidth = vih->bmiHeader.biWidth;
  m_nHeight = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
  m_bTopDown = vih->bmiHeader.biHeight < 0;
  // Source rows are padded to 4 bytes: width 641 gives 1923 bytes, rounded up to 1924.
  m_nSourceStride = (m_nWidth * 3 + 3) & ~3;
  // The old buffer is freed under the lock, so a reader holding it never has it freed during a
  // copy.
  delete[] m_pPixelBuffer;
  // zeroed, so a sample taken before the first frame arrives is black rather than stale memory
  m_pPixelBuffer = new (std::nothrow) BYTE[static_cast<std::size_t>(m_nWidth) * m_nHeight * 4]();
  // If allocation fails the buffer stays null, and DoRenderSample then copies nothing.
  return m_pPixelBuffer ? S_OK : E_FAIL;
}

HRESULT CDShowRenderTexture::DoRenderSample(IMediaSample* sample) {
  // Checked before GetPointer to skip the work, and checked again under the lock because teardown
  // may set it in between.
  if (m_bNoSampling) return 0;
  BYTE* src = nullptr;
  const HRESULT hr = sample->GetPointer(&src);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> lock(m_PixelLock);
  if (!m_pPixelBuffer || m_bNoSampling) return 0;
  // A sample shorter than a whole frame is not copied.
  if (static_cast<std::size_t>(sample->GetActualDataLength()) < static_cast<std::size_t>(m_nSourceStride) * m_nHeight)
    return 0;
  // Destination rows are packed with no padding, at width × 4 bytes: 640 wide gives 2560 bytes per
  // row, against a source stride of 1920.
  BYTE* dst = m_pPixelBuffer;
  for (int row = 0; row < m_nHeight; ++row) {
    // Bottom-up frames: the last source row is the top of the picture.
    const BYTE* s = src + static_cast<std::size_t>(m_bTopDown ? row : m_nHeight - 1 - row) * m_nSourceStride;
    for (int x = 0; x < m_nWidth; ++x) {
      dst[0] = s[0];
      dst[1] = s[1];
      dst[2] = s[2];
      // The three colour bytes keep their source order, and alpha is always 255.
      dst[3] = 255;
      dst += 4;
      s += 3;
    }
  }
  return 0;
}

HRESULT CDShowRenderTexture::ShouldDrawSampleNow(IMediaSample*, REFERENCE_TIME*, REFERENCE_TIME*) { return S_FALSE; }

// The first sample goes through the same copy as every later one.
void CDShowRenderTexture::OnReceiveFirstSample(IMediaSample* sample) { DoRenderSample(sample); }

HRESULT CDShowRenderTexture::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  // Leaving the graph (or the graph going away) ends what we may do with it.
  if (!graph) {
    m_bNoSampling = true;
    m_pGraphBuilder = nullptr;
  }
  return CBaseVideoRenderer::JoinFilterGraph(graph, name);
}
