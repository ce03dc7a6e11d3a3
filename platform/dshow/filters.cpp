/*
 * Provides the helpers that check and build video media types, and five filters: a colour
 * converter, a sample grabber, a null renderer, a smart tee and a video renderer that keeps its
 * last frame. The colour converter and the sample grabber derive from CTransformBase, whose input
 * pin forwards type checks, samples, flushes, segments and end of stream to the filter and to its
 * output pin. Each output pin takes its media type from what the input pin is connected with, so
 * the input must connect first. CreateObject maps a class id to one of these filters or to other
 * graph objects.
 */
#include "dshow/filters.h"

#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "dshow/factory.h"
#include "dshow/sws_picture.h"

namespace dshow {

// Accepts only video with a VIDEOINFOHEADER format block at least as large as that struct; the
// width must be 1..16384 and the height nonzero within ±16384, where a negative height marks a
// top-down image. When it returns true and vih is not null, vih points into type's own format
// buffer and is not a copy.
bool IsVideoInfo(const CMediaType* type, VIDEOINFOHEADER** vih) {
  if (!(type->majortype == MEDIATYPE_Video) || !(type->formattype == FORMAT_VideoInfo) ||
      type->cbFormat < sizeof(VIDEOINFOHEADER) || !type->pbFormat)
    return false;
  auto* v = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  if (v->bmiHeader.biWidth <= 0 || v->bmiHeader.biWidth > 16384 || v->bmiHeader.biHeight == 0 ||
      v->bmiHeader.biHeight < -16384 || v->bmiHeader.biHeight > 16384)
    return false;
  if (vih) *vih = v;
  return true;
}

// Clears type first, so any earlier format block is freed, then allocates a fresh VIDEOINFOHEADER
// and sets the sample size and biSizeImage to the same imageSize.
void MakeVideoType(CMediaType* type, const GUID& subtype, int width, int height, WORD bits, DWORD compression,
                   DWORD imageSize, REFERENCE_TIME timePerFrame) {
  type->Clear();
  type->SetType(&MEDIATYPE_Video);
  type->SetSubtype(&subtype);
  type->SetFormatType(&FORMAT_VideoInfo);
  type->SetSampleSize(imageSize);
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  vih->AvgTimePerFrame = timePerFrame;
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = width;
  vih->bmiHeader.biHeight = height;
  vih->bmiHeader.biPlanes = 1;
  vih->bmiHeader.biBitCount = bits;
  vih->bmiHeader.biCompression = compression;
  vih->bmiHeader.biSizeImage = imageSize;
}

void MakeRgbType(CMediaType* type, int width, int height, int bits, REFERENCE_TIME timePerFrame) {
  // Rows are padded to a multiple of 4 bytes, as in a DIB. For width 641 and 24 bits, 641*3+3 =
  // 1926, and masked that gives a stride of 1924; with height -480 the size is 1924*480 = 923520.
  // The height is passed on with its sign, but the size uses its absolute value.
  const DWORD stride = static_cast<DWORD>((width * (bits / 8) + 3) & ~3);
  const DWORD size = stride * static_cast<DWORD>(height < 0 ? -height : height);
  MakeVideoType(type, bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24, width, height, static_cast<WORD>(bits),
                BI_RGB, size, timePerFrame);
}

namespace {

// ---- transform base: one input pin "Input", one output pin "Output"
class CTransformBase;

// Hands type checks and samples to the owning CTransformBase and passes flush, segment and
// end-of-stream notices on to that filter's output pin.
class CTransformInputPin final : public CBaseInputPin {
 public:
  CTransformInputPin(CTransformBase* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT BreakConnect() override;

 private:
  CTransformBase* m_pTransform;
};

// Offers and accepts only types that the owning filter derives from the current input type.
class CTransformOutputPin final : public CBaseOutputPin {
 public:
  CTransformOutputPin(CTransformBase* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckConnect(IPin* pin) override;

 private:
  CTransformBase* m_pTransform;
};

// Owns both pins, with the input at index 0 and the output at index 1, and one CCritSec shared by
// the filter and both pins. Subclasses supply the accepted input types, the list of output types
// and the handling of each sample.
class CTransformBase : public CBaseFilter {
 public:
  explicit CTransformBase(REFCLSID clsid)
      : CBaseFilter("Transform", nullptr, &m_lock, clsid),
        m_input(std::make_unique<CTransformInputPin>(this, &m_lock)),
        m_output(std::make_unique<CTransformOutputPin>(this, &m_lock)) {}
  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override {
    if (n == 0) return m_input.get();
    if (n == 1) return m_output.get();
    return nullptr;
  }
  virtual HRESULT CheckInputType(const CMediaType* type) = 0;
  virtual HRESULT GetOutputType(int position, CMediaType* type) = 0;
  virtual HRESULT Receive(IMediaSample* sample) = 0;
  // With no downstream connection, end of stream is absorbed and reported as S_OK.
  virtual HRESULT EndOfStream() { return m_output->IsConnected() ? m_output->DeliverEndOfStream() : S_OK; }
  CTransformInputPin* Input() { return m_input.get(); }
  CTransformOutputPin* Output() { return m_output.get(); }

 protected:
  CCritSec m_lock;
  std::unique_ptr<CTransformInputPin> m_input;
  std::unique_ptr<CTransformOutputPin> m_output;
};

CTransformInputPin::CTransformInputPin(CTransformBase* filter, CCritSec* lock)
    : CBaseInputPin("Transform input", filter, lock, nullptr, u"Input"), m_pTransform(filter) {}
HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) { return m_pTransform->CheckInputType(type); }
// The base Receive checks the pin's state and flushing; any result other than S_OK, including
// S_FALSE, skips the filter's own handling.
HRESULT CTransformInputPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return m_pTransform->Receive(sample);
}
HRESULT CTransformInputPin::EndOfStream() { return m_pTransform->EndOfStream(); }
// The base flush state is set before the downstream notice. When the output is unconnected, only
// the local state changes.
HRESULT CTransformInputPin::BeginFlush() {
  CBaseInputPin::BeginFlush();
  return m_pTransform->Output()->IsConnected() ? m_pTransform->Output()->DeliverBeginFlush() : S_OK;
}
HRESULT CTransformInputPin::EndFlush() {
  CBaseInputPin::EndFlush();
  return m_pTransform->Output()->IsConnected() ? m_pTransform->Output()->DeliverEndFlush() : S_OK;
}
HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  return m_pTransform->Output()->IsConnected() ? m_pTransform->Output()->DeliverNewSegment(start, stop, rate) : S_OK;
}
// Because the output type is derived from the input type, losing the input connection also tears
// down both ends of the output connection.
HRESULT CTransformInputPin::BreakConnect() {
  // Without an input the output has no type to offer.
  if (m_pTransform->Output()->IsConnected()) {
    IPin* other = m_pTransform->Output()->GetConnected();
    other->Disconnect();
    m_pTransform->Output()->Disconnect();
  }
  return S_OK;
}

CTransformOutputPin::CTransformOutputPin(CTransformBase* filter, CCritSec* lock)
    : CBaseOutputPin("Transform output", filter, lock, nullptr, u"Output"), m_pTransform(filter) {}
// Refuses an output connection until the input is connected, because there is no type to offer
// before then.
HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  if (!m_pTransform->Input()->IsConnected()) return MakeHResult(0x80040209u);  // VFW_E_NOT_CONNECTED
  return CBaseOutputPin::CheckConnect(pin);
}
HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
  if (!m_pTransform->Input()->IsConnected()) return VFW_S_NO_MORE_ITEMS;
  return m_pTransform->GetOutputType(position, type);
}
// Walks the offered types from position 0 until GetMediaType stops returning S_OK, and matches on
// major type and subtype only, so a proposed type whose format block differs is still accepted.
HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
  for (int i = 0;; ++i) {
    CMediaType mine;
    if (GetMediaType(i, &mine) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    if (mine.majortype == type->majortype && mine.subtype == type->subtype) return S_OK;
  }
}

// ---- colour converter: IYUV, RGB24 or RGB32 in; RGB24 or RGB32 (bottom-up) out
class CColourConverter final : public CTransformBase {
 public:
  CColourConverter() : CTransformBase(CLSID_Colour) {}
  // Checks the format block through IsVideoInfo before the subtype, so a bad size or zero height
  // is refused even for a listed subtype.
  HRESULT CheckInputType(const CMediaType* type) override {
    if (!IsVideoInfo(type, nullptr)) return VFW_E_TYPE_NOT_ACCEPTED;
    if (type->subtype == MEDIASUBTYPE_IYUV || type->subtype == MEDIASUBTYPE_RGB24 || type->subtype == MEDIASUBTYPE_RGB32)
      return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  // Position 0 offers RGB24 and position 1 offers RGB32, both at the input's size and frame rate.
  // The height is made positive, so the output is always bottom-up.
  HRESULT GetOutputType(int position, CMediaType* type) override {
    if (position < 0 || position > 1) return VFW_S_NO_MORE_ITEMS;
    VIDEOINFOHEADER* in = nullptr;
    CMediaType inType = m_input->CurrentMediaType();
    if (!IsVideoInfo(&inType, &in)) return VFW_S_NO_MORE_ITEMS;
    const LONG h = in->bmiHeader.biHeight < 0 ? -in->bmiHeader.biHeight : in->bmiHeader.biHeight;
    MakeRgbType(type, in->bmiHeader.biWidth, h, position == 0 ? 24 : 32, in->AvgTimePerFrame);
    return S_OK;
  }
  // Converts each input frame into a newly allocated output sample. Frames shorter than their
  // format needs are dropped and S_OK is returned, so the stream carries on.
  HRESULT Receive(IMediaSample* sample) override {
    if (!m_output->IsConnected()) return S_OK;
    VIDEOINFOHEADER* in = nullptr;
    VIDEOINFOHEADER* out = nullptr;
    CMediaType inType = m_input->CurrentMediaType();
    CMediaType outType = m_output->CurrentMediaType();
    if (!IsVideoInfo(&inType, &in) || !IsVideoInfo(&outType, &out)) return VFW_E_NOT_CONNECTED;
    const int w = in->bmiHeader.biWidth;
    const int h = in->bmiHeader.biHeight < 0 ? -in->bmiHeader.biHeight : in->bmiHeader.biHeight;
    BYTE* src = nullptr;
    sample->GetPointer(&src);
    SwsPicture from;
    if (inType.subtype == MEDIASUBTYPE_IYUV) {
      // For YUV 4:2:0 with alignment 1, a 640x480 frame needs 640*480 + 2*(320*240) = 460800
      // bytes.
      if (sample->GetActualDataLength() < av_image_get_buffer_size(AV_PIX_FMT_YUV420P, w, h, 1)) return S_OK;
      from = SwsPicture::Planar(src, AV_PIX_FMT_YUV420P, w, h);
    } else {
      const int bpp = inType.subtype == MEDIASUBTYPE_RGB32 ? 4 : 3;
      // This uses the same 4-byte row padding as MakeRgbType; for example, w = 641 at 3 bytes per
      // pixel gives 1924 bytes per row times h.
      if (sample->GetActualDataLength() < ((w * bpp + 3) & ~3) * h) return S_OK;
      from = SwsPicture::Dib(src, bpp == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, w, h, in->bmiHeader.biHeight > 0);
    }
    const int outBpp = outType.subtype == MEDIASUBTYPE_RGB32 ? 4 : 3;
    // The output buffer size follows the connected output subtype, which may differ from the
    // input's bytes per pixel.
    IMediaSample* result = m_output->NewSample(((w * outBpp + 3) & ~3) * h);
    BYTE* dst = nullptr;
    result->GetPointer(&dst);
    HRESULT hr = S_OK;
    // A positive source height marks a bottom-up input, and the output is always written
    // bottom-up. Time stamps and the discontinuity flag are copied only when the conversion
    // succeeds, and the output sample is released on both paths.
    if (m_convert.Convert(from, SwsPicture::Dib(dst, outBpp == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, w, h, true))) {
      REFERENCE_TIME s = 0, e = 0;
      if (SUCCEEDED(sample->GetTime(&s, &e))) result->SetTime(&s, &e);
      result->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
      hr = m_output->Deliver(result);
    }
    result->Release();
    return hr;
  }

 private:
  // Bilinear scaling with accurate rounding.
  SwsConverter m_convert{SWS_BILINEAR | SWS_ACCURATE_RND};
};

// ---- sample grabber: passes samples through unchanged and hands each to a callback
class CSampleGrabberFilter final : public CTransformBase, public ISampleGrabber {
 public:
  CSampleGrabberFilter() : CTransformBase(CLSID_SampleGrabber) {}
  HRESULT QueryInterface(REFIID iid, void** object) override { return CBaseFilter::QueryInterface(iid, object); }
  VELMORA_COM_REFCOUNT
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    // Answers ISampleGrabber itself and passes every other interface to the base filter.
    if (iid == IID_ISampleGrabber) {
      *object = static_cast<ISampleGrabber*>(this);
      AddRef();
      return S_OK;
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
  }
  // Fields of m_wanted left as GUID_NULL match anything; for example, a wanted type with only a
  // major type set accepts any subtype of that major type. Video must still carry a valid
  // VIDEOINFOHEADER.
  HRESULT CheckInputType(const CMediaType* type) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!(m_wanted.majortype == GUID_NULL) && !(m_wanted.majortype == type->majortype)) return VFW_E_TYPE_NOT_ACCEPTED;
    if (!(m_wanted.subtype == GUID_NULL) && !(m_wanted.subtype == type->subtype)) return VFW_E_TYPE_NOT_ACCEPTED;
    if (!(m_wanted.formattype == GUID_NULL) && !(m_wanted.formattype == type->formattype)) return VFW_E_TYPE_NOT_ACCEPTED;
    if (type->majortype == MEDIATYPE_Video && !IsVideoInfo(type, nullptr)) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
  }
  // Passes the input's type through unchanged as the single output type.
  HRESULT GetOutputType(int position, CMediaType* type) override {
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    *type = m_input->CurrentMediaType();
    return S_OK;
  }
  // Hands each sample to the callback, and keeps a copy when buffering is on, before delivering it
  // downstream unchanged.
  HRESULT Receive(IMediaSample* sample) override {
    // After a one-shot capture has fired, further samples are refused with S_FALSE until Stop or
    // Run from stopped clears m_done.
    if (m_done) return S_FALSE;
    REFERENCE_TIME s = 0, e = 0;
    const double time = SUCCEEDED(sample->GetTime(&s, &e)) ? static_cast<double>(s) / UNITS : 0.0;
    ISampleGrabberCB* callback;
    LONG which;
    {
      // The callback and mode are read under the lock and AddRef'd, so a concurrent SetCallback
      // cannot release the callback while it runs. The callback itself runs outside the lock.
      std::lock_guard<std::mutex> lock(m_mutex);
      callback = m_callback;
      which = m_which;
      if (callback) callback->AddRef();
      if (m_bufferSamples) {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        m_buffer.assign(data, data + sample->GetActualDataLength());
      }
    }
    // Mode 1 passes a raw pointer and the data length to BufferCB; mode 0 passes the sample itself
    // to SampleCB. The time is the start time in seconds, or 0 when the sample has no time stamp.
    if (callback) {
      if (which == 1) {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        callback->BufferCB(time, data, sample->GetActualDataLength());
      } else {
        callback->SampleCB(time, sample);
      }
      callback->Release();
    }
    HRESULT hr = m_output->IsConnected() ? m_output->Deliver(sample) : S_OK;
    // In one-shot mode the first sample is still delivered, then end of stream is sent and S_FALSE
    // tells upstream to stop sending.
    if (m_oneShot) {
      m_done = true;
      EndOfStream();
      return S_FALSE;
    }
    return hr;
  }
  // Only a start from Stopped re-arms one-shot capture, so resuming from Paused keeps it done.
  HRESULT Run(REFERENCE_TIME start) override {
    if (m_State == State_Stopped) m_done = false;
    return CBaseFilter::Run(start);
  }
  HRESULT Stop() override {
    m_done = false;
    return CBaseFilter::Stop();
  }
  HRESULT SetOneShot(BOOL oneShot) override {
    m_oneShot = oneShot != 0;
    return S_OK;
  }
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (type) m_wanted = *type;
    else m_wanted.Clear();
    return S_OK;
  }
  HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) override {
    if (!type) return E_POINTER;
    return m_input->ConnectionMediaType(type);
  }
  HRESULT SetBufferSamples(BOOL buffer) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bufferSamples = buffer != 0;
    return S_OK;
  }
  // Returns E_INVALIDARG when buffering is off and VFW_E_WRONG_STATE when no sample has been kept
  // yet.
  HRESULT GetCurrentBuffer(LONG* bufferSize, LONG* buffer) override {
    if (!bufferSize) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bufferSamples) return E_INVALIDARG;
    if (m_buffer.empty()) return VFW_E_WRONG_STATE;
    // With a null buffer the call only reports the needed size, so a caller can size its buffer
    // and call again.
    if (!buffer) {
      *bufferSize = static_cast<LONG>(m_buffer.size());
      return S_OK;
    }
    // The buffer is filled only when the stated size covers the whole kept sample; *bufferSize is
    // otherwise left unchanged.
    if (*bufferSize < static_cast<LONG>(m_buffer.size())) return E_OUTOFMEMORY;
    std::memcpy(buffer, m_buffer.data(), m_buffer.size());
    *bufferSize = static_cast<LONG>(m_buffer.size());
    return S_OK;
  }
  HRESULT GetCurrentSample(IMediaSample** sample) override {
    if (sample) *sample = nullptr;
    return E_NOTIMPL;
  }
  // Which must be 0 or 1. The new callback is AddRef'd before the old one is released, so passing
  // the same callback again keeps it alive.
  HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) override {
    if (which != 0 && which != 1) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (callback) callback->AddRef();
    if (m_callback) m_callback->Release();
    m_callback = callback;
    m_which = which;
    return S_OK;
  }
  ~CSampleGrabberFilter() override {
    if (m_callback) m_callback->Release();
  }

 private:
  std::mutex m_mutex;
  // Holds the type filter set by SetMediaType; it is read and written only under m_mutex.
  CMediaType m_wanted;
  ISampleGrabberCB* m_callback = nullptr;
  LONG m_which = 0;
  std::atomic<bool> m_oneShot{false};
  std::atomic<bool> m_done{false};
  bool m_bufferSamples = false;
  std::vector<BYTE> m_buffer;
};

// ---- null renderer: takes everything, draws nothing, keeps to the clock
class CNullRendererFilter final : public CBaseRenderer {
 public:
  CNullRendererFilter() : CBaseRenderer(CLSID_NullRenderer, "Null Renderer", nullptr, nullptr) {}
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

// ---- smart tee: one input, a capture and a preview output carrying the same samples
class CSmartTeeFilter;

// Offers exactly the input's current type and accepts a type only when its major type and subtype
// match that type.
class CSmartTeeOutputPin final : public CBaseOutputPin {
 public:
  CSmartTeeOutputPin(CBaseFilter* filter, CCritSec* lock, LPCWSTR name, CBasePin* input)
      : CBaseOutputPin("Smart tee output", filter, lock, nullptr, name), m_input(input) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    if (!m_input->IsConnected()) return VFW_E_NOT_CONNECTED;
    const CMediaType& in = m_input->CurrentMediaType();
    return (in.majortype == type->majortype && in.subtype == type->subtype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position != 0 || !m_input->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    *type = m_input->CurrentMediaType();
    return S_OK;
  }

 private:
  CBasePin* m_input;
};

// Accepts any type and copies each sample, flush and end of stream to every connected output in
// m_outs. The results from each output are not returned to upstream.
class CSmartTeeInputPin final : public CBaseInputPin {
 public:
  CSmartTeeInputPin(CBaseFilter* filter, CCritSec* lock, std::vector<CSmartTeeOutputPin*>* outputs)
      : CBaseInputPin("Smart tee input", filter, lock, nullptr, u"Input"), m_outputs(outputs) {}
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    // The same sample object goes to both outputs, capture first and preview second.
    for (CSmartTeeOutputPin* out : *m_outputs)
      if (out->IsConnected()) out->Deliver(sample);
    return S_OK;
  }
  HRESULT EndOfStream() override {
    for (CSmartTeeOutputPin* out : *m_outputs)
      if (out->IsConnected()) out->DeliverEndOfStream();
    return S_OK;
  }
  HRESULT BeginFlush() override {
    CBaseInputPin::BeginFlush();
    for (CSmartTeeOutputPin* out : *m_outputs)
      if (out->IsConnected()) out->DeliverBeginFlush();
    return S_OK;
  }
  HRESULT EndFlush() override {
    CBaseInputPin::EndFlush();
    for (CSmartTeeOutputPin* out : *m_outputs)
      if (out->IsConnected()) out->DeliverEndFlush();
    return S_OK;
  }

 private:
  std::vector<CSmartTeeOutputPin*>* m_outputs;
};

// Pin indices are 0 for input, 1 for capture and 2 for preview.
class CSmartTeeFilter final : public CBaseFilter {
 public:
  CSmartTeeFilter() : CBaseFilter("Smart Tee", nullptr, &m_lock, CLSID_SmartTee) {
    // The input pin keeps a pointer to m_outs, and m_outs is filled only after both outputs exist,
    // so it is complete before any connection can be made.
    m_input = std::make_unique<CSmartTeeInputPin>(this, &m_lock, &m_outs);
    m_capture = std::make_unique<CSmartTeeOutputPin>(this, &m_lock, u"Capture", m_input.get());
    m_preview = std::make_unique<CSmartTeeOutputPin>(this, &m_lock, u"Preview", m_input.get());
    m_outs = {m_capture.get(), m_preview.get()};
  }
  int GetPinCount() override { return 3; }
  CBasePin* GetPin(int n) override {
    switch (n) {
      case 0: return m_input.get();
      case 1: return m_capture.get();
      case 2: return m_preview.get();
      default: return nullptr;
    }
  }

 private:
  CCritSec m_lock;
  std::vector<CSmartTeeOutputPin*> m_outs;
  std::unique_ptr<CSmartTeeInputPin> m_input;
  std::unique_ptr<CSmartTeeOutputPin> m_capture, m_preview;
};

}  // namespace

// ---- default video renderer
CVideoRendererFilter::CVideoRendererFilter() : CBaseVideoRenderer(CLSID_VideoRenderer, "Video Renderer", nullptr, nullptr) {}

// Accepts only bottom-up RGB24, meaning a positive height, with a valid VIDEOINFOHEADER.
HRESULT CVideoRendererFilter::CheckMediaType(const CMediaType* type) {
  VIDEOINFOHEADER* vih = nullptr;
  if (!IsVideoInfo(type, &vih)) return VFW_E_TYPE_NOT_ACCEPTED;
  return type->subtype == MEDIASUBTYPE_RGB24 && vih->bmiHeader.biHeight > 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Copies the frame as a BITMAPINFOHEADER followed by biSizeImage bytes of pixels, so CopyImage
// returns a packed DIB. The format is read from the connection on each sample.
HRESULT CVideoRendererFilter::DoRenderSample(IMediaSample* sample) {
  VIDEOINFOHEADER vih{};
  if (!GetFormat(&vih)) return S_OK;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const auto bytes = static_cast<std::size_t>(sample->GetActualDataLength());
  if (bytes < vih.bmiHeader.biSizeImage) return S_OK;  // a short frame is not shown
  std::lock_guard<std::mutex> lock(m_imageLock);
  // The copy replaces the previous frame under m_imageLock, so CopyImage never sees a half-written
  // image.
  m_image.resize(sizeof(BITMAPINFOHEADER) + vih.bmiHeader.biSizeImage);
  std::memcpy(m_image.data(), &vih.bmiHeader, sizeof(BITMAPINFOHEADER));
  std::memcpy(m_image.data() + sizeof(BITMAPINFOHEADER), data, vih.bmiHeader.biSizeImage);
  return S_OK;
}

bool CVideoRendererFilter::GetFormat(VIDEOINFOHEADER* format) {
  CMediaType mt;
  if (FAILED(GetInputPin()->ConnectionMediaType(&mt))) return false;
  VIDEOINFOHEADER* vih = nullptr;
  if (!IsVideoInfo(&mt, &vih)) return false;
  *format = *vih;
  return true;
}

// Returns false when no frame has been rendered yet or after ClearImage.
bool CVideoRendererFilter::CopyImage(std::vector<BYTE>* dib) {
  std::lock_guard<std::mutex> lock(m_imageLock);
  if (m_image.empty()) return false;
  *dib = m_image;
  return true;
}

void CVideoRendererFilter::ClearImage() {
  std::lock_guard<std::mutex> lock(m_imageLock);
  m_image.clear();
}

IUnknown* CreateColourConverter() { return static_cast<IBaseFilter*>(new CColourConverter); }
IUnknown* CreateSampleGrabber() { return static_cast<IBaseFilter*>(new CSampleGrabberFilter); }
IUnknown* CreateNullRenderer() { return static_cast<IBaseFilter*>(new CNullRendererFilter); }
IUnknown* CreateVideoRenderer() { return static_cast<IBaseFilter*>(new CVideoRendererFilter); }
IUnknown* CreateSmartTee() { return static_cast<IBaseFilter*>(new CSmartTeeFilter); }

// Returns a new object for each class id it knows and nullptr for any other.
IUnknown* CreateObject(REFCLSID clsid) {
  if (clsid == CLSID_FilterGraph) return CreateFilterGraph();
  if (clsid == CLSID_CaptureGraphBuilder2) return CreateCaptureGraphBuilder();
  if (clsid == CLSID_SystemDeviceEnum) return CreateSystemDeviceEnum();
  if (clsid == CLSID_MediaDet) return CreateMediaDet();
  if (clsid == CLSID_SampleGrabber) return CreateSampleGrabber();
  if (clsid == CLSID_NullRenderer) return CreateNullRenderer();
  if (clsid == CLSID_VideoRenderer) return CreateVideoRenderer();
  if (clsid == CLSID_DSoundRender) return CreateAudioRenderer();
  if (clsid == CLSID_Colour) return CreateColourConverter();
  if (clsid == CLSID_SmartTee) return CreateSmartTee();
  return nullptr;
}

}  // namespace dshow
