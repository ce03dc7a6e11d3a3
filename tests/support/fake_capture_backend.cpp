/*
 * Stands in for a capture device. OpenStream hands out Stream objects that add themselves to
 * m_streams, and each removes itself in its destructor. Feed passes the caller's bytes, on the
 * caller's thread, to every stream whose Start has been called and not undone by Stop. One mutex
 * guards the stream list, each stream's started flag, the names, the forced open result, the
 * unreachable switch and the last format. The setters make enumeration or opening fail, and the
 * getters report open and started counts and the format last asked for.
 */
#include "fake_capture_backend.h"

#include <algorithm>

#include "dsound/dsound.h"

class CDSoundFakeCaptureBackend::Stream : public CDSoundCaptureStream {
 public:
  Stream(CDSoundFakeCaptureBackend* owner, DSoundCaptureSink sink)
      : m_owner(owner), m_sink(std::move(sink)) {}
  // Reaches back into the owner, so the backend must outlive every stream it opened.
  ~Stream() override {
    std::lock_guard<std::mutex> lock(m_owner->m_mutex);
    auto& v = m_owner->m_streams;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  HRESULT Start() override {
    std::lock_guard<std::mutex> lock(m_owner->m_mutex);
    m_started = true;
    return DS_OK;
  }
  void Stop() override {
    std::lock_guard<std::mutex> lock(m_owner->m_mutex);
    m_started = false;
  }

  CDSoundFakeCaptureBackend* m_owner;
  DSoundCaptureSink m_sink;
  bool m_started = false;  // guarded by the owner's mutex
};

CDSoundFakeCaptureBackend::CDSoundFakeCaptureBackend(std::vector<std::string> deviceNames)
    : m_names(std::move(deviceNames)) {}

CDSoundFakeCaptureBackend::~CDSoundFakeCaptureBackend() = default;

HRESULT CDSoundFakeCaptureBackend::GetDeviceNames(std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_unreachable) return DSERR_NODRIVER;
  names = m_names;
  return DS_OK;
}

HRESULT CDSoundFakeCaptureBackend::OpenStream(const char* name, const WAVEFORMATEX& format,
                                              DSoundCaptureSink sink,
                                              std::unique_ptr<CDSoundCaptureStream>& stream) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An empty name list fails even a null-name open, just as an unreachable backend does.
  if (m_unreachable || m_names.empty()) return DSERR_NODRIVER;
  // Checked after reachability, so an unreachable backend reports DSERR_NODRIVER even while a
  // failing open result is set.
  if (FAILED(m_openResult)) return m_openResult;
  // A null name opens with no name check; a non-null one must equal a listed name exactly.
  if (name && std::find(m_names.begin(), m_names.end(), name) == m_names.end())
    return DSERR_NODRIVER;
  auto s = std::make_unique<Stream>(this, std::move(sink));
  // The raw pointer stays listed until the stream is destroyed, and m_lastFormat changes only on a
  // successful open.
  m_streams.push_back(s.get());
  m_lastFormat = format;
  stream = std::move(s);
  return DS_OK;
}

void CDSoundFakeCaptureBackend::Feed(const void* data, std::size_t bytes) {
  // Held through the sink calls, so that no stream goes away while it is fed.
  std::lock_guard<std::mutex> lock(m_mutex);
  // A sink must not start, stop or destroy a stream, because std::mutex is not recursive and this
  // lock is held.
  for (Stream* s : m_streams)
    if (s->m_started) s->m_sink(static_cast<const BYTE*>(data), bytes);
}

void CDSoundFakeCaptureBackend::SetOpenResult(HRESULT hr) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_openResult = hr;
}

void CDSoundFakeCaptureBackend::SetUnreachable(bool unreachable) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_unreachable = unreachable;
}

int CDSoundFakeCaptureBackend::GetOpenStreamCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_streams.size());
}

int CDSoundFakeCaptureBackend::GetStartedStreamCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count_if(m_streams.begin(), m_streams.end(),
                                        [](const Stream* s) { return s->m_started; }));
}

WAVEFORMATEX CDSoundFakeCaptureBackend::GetLastFormat() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastFormat;
}
