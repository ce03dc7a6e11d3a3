// The DirectShow base classes the system's filters derive from: media types, samples, filters,
// pins and the (video) renderer base with its scheduling and first-sample handling.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dshow/strmif.h"

// Wraps a recursive mutex, so a thread that already holds the lock can take it again, for example
// when one locked method calls another, without deadlocking itself.
class CCritSec {
 public:
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  // Gives code that needs the standard mutex object itself direct access to it; locking through it
  // and through Lock/Unlock acts on the same mutex.
  std::recursive_mutex& Native() { return m_mutex; }

 private:
  std::recursive_mutex m_mutex;
};

// Scope guard: locks in the constructor and unlocks in the destructor, so every exit path,
// including early returns, releases the lock. Copying is deleted so only one unlock happens per
// lock. The CCritSec must be non-null and outlive the guard.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : m_pLock(lock) { m_pLock->Lock(); }
  ~CAutoLock() { m_pLock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* m_pLock;
};

// An AM_MEDIA_TYPE that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  CMediaType(const AM_MEDIA_TYPE& type);  // NOLINT: copies, as the base classes do
  CMediaType(const CMediaType& type);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  CMediaType& operator=(const CMediaType& type);
  ~CMediaType();

  // These return pointers into this object's own fields, so they stay valid only as long as the
  // CMediaType does.
  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  void SetType(const GUID* type) { majortype = *type; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  // A size of 0 marks samples as variable-sized: SetSampleSize(0) clears bFixedSizeSamples, while
  // SetSampleSize(4096) sets it and records 4096.
  void SetSampleSize(ULONG size) { lSampleSize = size; bFixedSizeSamples = size != 0; }
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
  BYTE* AllocFormatBuffer(ULONG length);
  BOOL SetFormat(const BYTE* format, ULONG length);
  // A type counts as valid once its major type has been set to anything other than GUID_NULL.
  // Subtype and format are not checked.
  bool IsValid() const { return !(majortype == GUID_NULL); }
  bool operator==(const CMediaType& other) const;
  void Clear();
};

// A sample owning its bytes.
class CMediaSample final : public CComRefCount, public IMediaSample {
 public:
  explicit CMediaSample(LONG size);
  HRESULT QueryInterface(REFIID iid, void** object) override;
  VELMORA_COM_REFCOUNT
  HRESULT GetPointer(BYTE** buffer) override;
  // Reports the full capacity of the owned buffer. How many of those bytes hold data is tracked
  // separately by the actual data length.
  LONG GetSize() override { return static_cast<LONG>(m_data.size()); }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  // S_FALSE is a success code, so callers must compare with S_OK rather than test SUCCEEDED.
  // IsDiscontinuity follows the same convention.
  HRESULT IsSyncPoint() override { return m_bSync ? S_OK : S_FALSE; }
  HRESULT SetSyncPoint(BOOL sync) override { m_bSync = sync != 0; return S_OK; }
  HRESULT IsDiscontinuity() override { return m_bDiscontinuity ? S_OK : S_FALSE; }
  HRESULT SetDiscontinuity(BOOL d) override { m_bDiscontinuity = d != 0; return S_OK; }
  LONG GetActualDataLength() override { return m_lActual; }
  HRESULT SetActualDataLength(LONG length) override;
  HRESULT GetMediaType(AM_MEDIA_TYPE** type) override;

 private:
  std::vector<BYTE> m_data;
  LONG m_lActual = 0;
  REFERENCE_TIME m_tStart = 0, m_tEnd = 0;
  // A new sample is a sync point, is not a discontinuity, and carries no valid time until SetTime
  // is called. Its actual data length starts at 0.
  bool m_bTimeValid = false, m_bSync = true, m_bDiscontinuity = false;
};

class CBasePin;

class CBaseFilter : public CComRefCount, public IBaseFilter {
 public:
  CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
  ~CBaseFilter() override;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  VELMORA_COM_REFCOUNT
  // Further interfaces of a derived filter.
  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object);

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

  // Each derived filter supplies its own pins through these two methods.
  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;

  IFilterGraph* GetFilterGraph() const { return m_pGraph; }
  FILTER_STATE State() const { return m_State; }
  REFERENCE_TIME StartTime() const { return m_tStart; }
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);

 protected:
  CCritSec* m_pLock;
  // Atomic so that State() can be read from streaming threads without taking the filter lock.
  std::atomic<FILTER_STATE> m_State{State_Stopped};
  REFERENCE_TIME m_tStart = 0;
  CLSID m_clsid;
  IFilterGraph* m_pGraph = nullptr;  // not counted: the graph holds the filter
  IMediaEventSink* m_pSink = nullptr;
  std::u16string m_name;
};

class CBasePin : public IPin {
 public:
  CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
           PIN_DIRECTION direction);
  virtual ~CBasePin();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  // A pin has no reference count of its own. AddRef and Release go to the owning filter, so
  // holding a pin keeps the whole filter alive.
  ULONG AddRef() override { return m_pFilter->AddRef(); }
  ULONG Release() override { return m_pFilter->Release(); }

  HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT QueryId(LPWSTR* id) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;
  // By default the pin accepts these stream notifications and ignores them. Derived pins override
  // them when they need to act.
  HRESULT EndOfStream() override { return S_OK; }
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  // The pin's preferred types, from 0; VFW_S_NO_MORE_ITEMS after the last.
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  virtual HRESULT SetMediaType(const CMediaType* type);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT BreakConnect();

  // Connection state is just whether a peer pin is stored. m_Connected is null whenever the pin is
  // unconnected.
  bool IsConnected() const { return m_Connected != nullptr; }
  IPin* GetConnected() const { return m_Connected; }
  const CMediaType& CurrentMediaType() const { return m_mt; }
  const std::u16string& Name() const { return m_name; }
  CBaseFilter* Filter() const { return m_pFilter; }

 protected:
  HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);

  CBaseFilter* m_pFilter;
  CCritSec* m_pLock;
  std::u16string m_name;
  PIN_DIRECTION m_dir;
  IPin* m_Connected = nullptr;
  CMediaType m_mt;
  // These hold the segment last passed to NewSegment. The rate starts at 1.0, normal speed, before
  // any segment arrives.
  REFERENCE_TIME m_tSegStart = 0, m_tSegStop = 0;
  double m_dRate = 1.0;
};

// Exposes both IPin and IMemInputPin. Both AddRef/Release pairs forward to the filter, so there is
// a single count whichever interface a caller holds.
class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_pFilter->AddRef(); }
  ULONG Release() override { return m_pFilter->Release(); }
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  bool IsFlushing() const { return m_bFlushing; }

 protected:
  // Atomic because IsFlushing is read without a lock from whichever thread is delivering samples.
  std::atomic<bool> m_bFlushing{false};
};

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Deliver(IMediaSample* sample);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  // A sample of the connection's sample size (or the given size).
  IMediaSample* NewSample(LONG size);

 protected:
  IMemInputPin* m_pInputPin = nullptr;
};

class CRendererInputPin;

// Renderer base: one input pin "In". Samples are rendered on the thread that delivers them.
// Scheduling by ShouldDrawSampleNow: S_FALSE renders the sample at once, S_OK waits until its
// start time on the stream clock, a failure drops it. A paused renderer renders the first
// sample it gets through OnReceiveFirstSample and holds the rest back.
class CBaseRenderer : public CBaseFilter {
 public:
  CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* result);
  ~CBaseRenderer() override;

  // A renderer always has exactly one pin, so the only pin index that makes sense is 0.
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;

  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  // These defaults accept every media type change and every connect or disconnect. Renderers
  // override them only when they keep per-connection state.
  virtual HRESULT SetMediaType(const CMediaType* type) { return S_OK; }
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  virtual HRESULT ShouldDrawSampleNow(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* end);
  virtual void OnReceiveFirstSample(IMediaSample* sample) {}
  virtual HRESULT BreakConnect() { return S_OK; }
  virtual HRESULT CompleteConnect(IPin* receivePin) { return S_OK; }
  // These are virtual on the filter so that a derived renderer can override the stream handling
  // the input pin relies on.
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  // Called by EndOfStream before EC_COMPLETE is sent (audio waits for its queue here).
  virtual void OnEndOfStream() {}

  IPin* GetInputPin();
  bool IsEndOfStream() const { return m_bEOS; }

 protected:
  // Waits until the stream clock reaches `time`; false when stopped or flushed meanwhile.
  bool WaitForStreamTime(REFERENCE_TIME time);
  bool Aborting() const { return m_bAbort; }

  CCritSec m_InterfaceLock;
  CCritSec m_RendererLock;
  // The input pin is owned by the renderer and destroyed along with it. Its AddRef and Release,
  // inherited from CBasePin, act on the renderer's count.
  std::unique_ptr<CRendererInputPin> m_pInputPin;
  // These flags are atomic because the delivering thread and the thread calling Stop, Pause, Run
  // or the flush methods read and write them concurrently.
  std::atomic<bool> m_bEOS{false};
  std::atomic<bool> m_bFirstSampleSeen{false};
  std::atomic<bool> m_bAbort{false};
  // A plain std::mutex is used here because std::condition_variable only waits on a
  // std::unique_lock<std::mutex>, so it cannot use the recursive CCritSec locks.
  std::mutex m_waitMutex;
  std::condition_variable m_waitCv;
};

// Inherits the renderer's constructors and adds nothing, so video renderers get CBaseRenderer's
// scheduling and first-sample handling unchanged.
class CBaseVideoRenderer : public CBaseRenderer {
 public:
  using CBaseRenderer::CBaseRenderer;
};
