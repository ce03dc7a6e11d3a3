/*
 * Emulates DirectSound capture over a capture back end: the installed one, or an SDL one made on
 * first use. Enumeration and DirectSoundCaptureCreate list the back end's device names, giving
 * each a GUID derived from its name and rank. CCapture remembers the back end and either the
 * default device or one name. Its CreateCaptureBuffer checks the PCM description, then builds a
 * CCaptureBuffer that opens a stream whose sink, OnData, copies sound into a fixed ring, advances
 * the write cursor and sets notification events. Readers poll the cursor and Lock a copy of a
 * region; m_controlMutex orders Start and Stop, and m_dataMutex guards the ring, cursor and flags.
 */
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "dsound/capture_backend.h"
#include "dsound/dsound.h"
#include "win/event.h"

// Called by DSoundGetCaptureBackend whenever no back end is installed.
std::shared_ptr<CDSoundCaptureBackend> MakeSdlCaptureBackend();

const GUID IID_IDirectSoundCapture = {0xB0210781, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
const GUID IID_IDirectSoundCaptureBuffer = {0xB0210782, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
const GUID IID_IDirectSoundNotify = {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
const GUID DSDEVID_DefaultCapture = {0xDEF00001, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
const GUID DSDEVID_DefaultVoiceCapture = {0xDEF00003, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};

namespace {

// Lets both objects' QueryInterface answer a request for IUnknown.
const GUID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Guards g_backend, which any thread may install or fetch.
std::mutex g_backendMutex;
std::shared_ptr<CDSoundCaptureBackend> g_backend;

// A device's GUID is made from its name and its rank among devices of the same name, so that it
// stays the same from run to run while the devices do.
GUID DeviceGuid(const std::string& name, int rank) {
  // Two running hashes are fed the same bytes, each with its own start and step; h1 fills Data1 to
  // Data3 and h2 fills Data4.
  std::uint64_t h1 = 0xcbf29ce484222325ull, h2 = 0x84222325cbf29ce4ull;
  auto mix = [&](unsigned char c) {
    h1 = (h1 ^ c) * 0x100000001b3ull;
    h2 = (h2 ^ c) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
  };
  for (unsigned char c : name) mix(c);
  // The 0 byte ends the name before the rank's four bytes, low byte first.
  mix(0);
  for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(rank >> (8 * i)));
  GUID g;
  g.Data1 = static_cast<std::uint32_t>(h1 >> 32);
  g.Data2 = static_cast<std::uint16_t>(h1 >> 16);
  g.Data3 = static_cast<std::uint16_t>((h1 & 0x0FFF) | 0x5000);  // name-based, version 5 style
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(h2 >> (8 * i));
  // Sets the top two bits of this byte to binary 10, the standard UUID variant marking, keeping
  // its other six hash bits.
  g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

// Enumeration hands out GUID pointers that callers keep, as DirectSound's own stay valid:
// each GUID is stored once for the life of the process.
GUID* InternGuid(const GUID& g) {
  static std::mutex mutex;
  // The store is allocated with new and never deleted, and a deque's push_back keeps references to
  // existing elements valid, so every pointer returned stays valid, even during static
  // destruction.
  static std::deque<GUID>* store = new std::deque<GUID>;
  std::lock_guard<std::mutex> lock(mutex);
  // A linear search returns the stored copy of a GUID seen before, so enumerating again does not
  // grow the store.
  for (GUID& have : *store)
    if (have == g) return &have;
  store->push_back(g);
  return &store->back();
}

// The reference count of a COM object that deletes itself when the last reference goes.
class RefCount {
 public:
  ULONG Add() { return ++m_count; }
  template <typename T>
  ULONG Release(T* self) {
    // The decrement is atomic, so exactly one caller sees 0 and deletes the object through its own
    // type.
    const ULONG n = --m_count;
    if (n == 0) delete self;
    return n;
  }

 private:
  // Starts at 1: the creator holds the first reference, and CreateCaptureBuffer and
  // DirectSoundCaptureCreate hand it on without AddRef.
  std::atomic<ULONG> m_count{1};
};

struct DeviceEntry {
  GUID guid;
  std::string name;
};

// The rank is the number of earlier entries with the same name: names Mic, USB, Mic get ranks 0,
// 0, 1, so same-named devices get distinct GUIDs. Entries are appended to devices, and a failure
// from the back end adds none.
HRESULT ListDevices(CDSoundCaptureBackend& backend, std::vector<DeviceEntry>& devices) {
  std::vector<std::string> names;
  HRESULT hr = backend.GetDeviceNames(names);
  if (FAILED(hr)) return hr;
  for (std::size_t i = 0; i < names.size(); ++i) {
    int rank = 0;
    for (std::size_t j = 0; j < i; ++j)
      if (names[j] == names[i]) ++rank;
    devices.push_back({DeviceGuid(names[i], rank), names[i]});
  }
  return DS_OK;
}

// For example, 44100 Hz stereo 16-bit passes only with nBlockAlign 4 and nAvgBytesPerSec 176400.
// cbSize is not checked.
bool IsUsablePcm(const WAVEFORMATEX* f) {
  return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
         (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 1000 &&
         f->nSamplesPerSec <= 192000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
         f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

class CCaptureBuffer : public IDirectSoundCaptureBuffer, public IDirectSoundNotify {
 public:
  // The ring is zero-filled at the requested size and never resized; cbSize is cleared because
  // only the base WAVEFORMATEX is stored and handed back by GetFormat.
  CCaptureBuffer(std::shared_ptr<CDSoundCaptureBackend> backend, DWORD bytes, const WAVEFORMATEX& f)
      : m_backend(std::move(backend)), m_ring(bytes), m_format(f) {
    m_format.cbSize = 0;
  }
  ~CCaptureBuffer() override { m_stream.reset(); }  // no more data before the ring goes

  // A null name opens the back end's default device. The sink captures this raw, which holds
  // because the destructor destroys the stream first.
  HRESULT Open(const std::string* deviceName) {
    return m_backend->OpenStream(
        deviceName ? deviceName->c_str() : nullptr, m_format,
        [this](const BYTE* data, std::size_t bytes) { OnData(data, bytes); }, m_stream);
  }

  // IUnknown (shared by both interfaces)
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown returns the capture-buffer base, one fixed pointer for the object's identity.
    if (riid == IID_IDirectSoundCaptureBuffer || riid == kIID_IUnknown)
      *object = static_cast<IDirectSoundCaptureBuffer*>(this);
    else if (riid == IID_IDirectSoundNotify)
      *object = static_cast<IDirectSoundNotify*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_refs.Add(); }
  ULONG Release() override { return m_refs.Release(this); }

  HRESULT GetCaps(LPDSCBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = 0;
    caps->dwBufferBytes = static_cast<DWORD>(m_ring.size());
    caps->dwReserved = 0;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(LPDWORD capturePosition, LPDWORD readPosition) override {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    // Data reaches the ring whole, so what has been captured may be read at once.
    if (capturePosition) *capturePosition = m_writePos;
    if (readPosition) *readPosition = m_writePos;
    return DS_OK;
  }

  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
    if (!format) {
      if (!sizeWritten) return DSERR_INVALIDPARAM;
      *sizeWritten = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    // A short buffer receives only the leading bytes of the format; a null format with sizeWritten
    // set only reports the size needed.
    DWORD n = sizeAllocated < sizeof(WAVEFORMATEX) ? sizeAllocated : sizeof(WAVEFORMATEX);
    std::memcpy(format, &m_format, n);
    if (sizeWritten) *sizeWritten = n;
    return DS_OK;
  }

  HRESULT GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_dataMutex);
    *status = (m_capturing ? DSCBSTATUS_CAPTURING : 0) |
              (m_capturing && m_looping ? DSCBSTATUS_LOOPING : 0);
    return DS_OK;
  }

  HRESULT Initialize(IUnknown*, LPCDSCBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }

  // Example: with a 1000-byte ring, offset 900 and 300 bytes, the first part is ring bytes 900 to
  // 999 and the second is bytes 0 to 199, at copy+100, 200 bytes long.
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audioPtr1, LPDWORD audioBytes1,
               LPVOID* audioPtr2, LPDWORD audioBytes2, DWORD flags) override {
    const DWORD size = static_cast<DWORD>(m_ring.size());
    if (flags & DSCBLOCK_ENTIREBUFFER) bytes = size;
    if (!audioPtr1 || !audioBytes1 || offset >= size || bytes == 0 || bytes > size)
      return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_dataMutex);
    // Only one region may be locked at a time; a second Lock before Unlock fails.
    if (m_locked) return DSERR_INVALIDCALL;
    // The caller reads a copy, so the device may go on writing into the ring meanwhile.
    m_lockCopy.resize(bytes);
    DWORD first = bytes < size - offset ? bytes : size - offset;
    std::memcpy(m_lockCopy.data(), m_ring.data() + offset, first);
    std::memcpy(m_lockCopy.data() + first, m_ring.data(), bytes - first);
    m_locked = true;
    *audioPtr1 = m_lockCopy.data();
    *audioBytes1 = first;
    if (audioPtr2) *audioPtr2 = bytes > first ? m_lockCopy.data() + first : nullptr;
    if (audioBytes2) *audioBytes2 = bytes - first;
    return DS_OK;
  }

  // Only the first pointer is checked against the copy; the lengths are ignored.
  HRESULT Unlock(LPVOID audioPtr1, DWORD, LPVOID, DWORD) override {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    if (!m_locked || audioPtr1 != m_lockCopy.data()) return DSERR_INVALIDPARAM;
    m_locked = false;
    return DS_OK;
  }

  // On a buffer already capturing, Start only updates the looping flag.
  HRESULT Start(DWORD flags) override {
    std::lock_guard<std::mutex> control(m_controlMutex);
    {
      std::lock_guard<std::mutex> lock(m_dataMutex);
      m_looping = (flags & DSCBSTART_LOOPING) != 0;
      if (m_capturing) return DS_OK;
      // A new capture fills the buffer from its start, as readers reset their offset to 0.
      m_writePos = 0;
      m_capturing = true;
    }
    // The back end is called with only m_controlMutex held: OnData takes m_dataMutex on the back
    // end's thread, so m_dataMutex is kept out of calls into the back end.
    HRESULT hr = m_stream->Start();
    if (FAILED(hr)) {
      std::lock_guard<std::mutex> lock(m_dataMutex);
      // A stream that fails to start leaves the buffer stopped, as before.
      m_capturing = false;
    }
    return hr;
  }

  HRESULT Stop() override {
    std::lock_guard<std::mutex> control(m_controlMutex);
    {
      std::lock_guard<std::mutex> lock(m_dataMutex);
      if (!m_capturing) return DS_OK;
      // Marks the buffer stopped before the stream stops, so any OnData still arriving copies
      // nothing.
      StopLocked();
    }
    m_stream->Stop();
    return DS_OK;
  }

  // A count of 0 clears the list. Offsets must lie in the ring or be DSBPN_OFFSETSTOP, and only
  // handles are stored, so the events must outlive the buffer's use of them.
  HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override {
    if (count > 0 && !positions) return DSERR_INVALIDPARAM;
    for (DWORD i = 0; i < count; ++i)
      if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= m_ring.size())
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_dataMutex);
    if (m_capturing) return DSERR_INVALIDCALL;
    m_notify.assign(positions, positions + count);
    return DS_OK;
  }

 private:
  void OnData(const BYTE* data, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    const std::size_t size = m_ring.size();
    // Pieces are split at the ring's end. Ring 1000, cursor 900, 300 bytes: the first piece is
    // bytes 900 to 999 and the cursor wraps to 0; a one-shot buffer then stops and the other 200
    // bytes are dropped, while a looping one writes them to bytes 0 to 199.
    while (bytes > 0 && m_capturing) {
      std::size_t n = size - m_writePos;
      if (n > bytes) n = bytes;
      std::memcpy(m_ring.data() + m_writePos, data, n);
      // The cursor passes every offset in [begin, end) of this piece.
      const DWORD begin = m_writePos, end = static_cast<DWORD>(m_writePos + n);
      for (const DSBPOSITIONNOTIFY& p : m_notify)
        if (p.dwOffset != DSBPN_OFFSETSTOP && p.dwOffset >= begin && p.dwOffset < end)
          SetEvent(p.hEventNotify);
      m_writePos = end == size ? 0 : end;
      data += n;
      bytes -= n;
      if (end == size && !m_looping) StopLocked();  // a one-shot buffer ends when full
    }
  }

  // Needs m_dataMutex held; called from Stop and from OnData.
  void StopLocked() {
    m_capturing = false;
    for (const DSBPOSITIONNOTIFY& p : m_notify)
      if (p.dwOffset == DSBPN_OFFSETSTOP) SetEvent(p.hEventNotify);
  }

  RefCount m_refs;
  std::shared_ptr<CDSoundCaptureBackend> m_backend;
  std::unique_ptr<CDSoundCaptureStream> m_stream;
  std::mutex m_controlMutex;  // Start and Stop, taken before the back end's own locks
  std::mutex m_dataMutex;     // the ring and the cursor, taken inside the back end's callback
  std::vector<BYTE> m_ring;
  std::vector<BYTE> m_lockCopy;
  std::vector<DSBPOSITIONNOTIFY> m_notify;
  WAVEFORMATEX m_format;
  // Always in [0, ring size), wrapping to 0 at the end.
  DWORD m_writePos = 0;
  bool m_capturing = false;
  bool m_looping = false;
  bool m_locked = false;
};

class CCapture : public IDirectSoundCapture {
 public:
  CCapture(std::shared_ptr<CDSoundCaptureBackend> backend, bool isDefault, std::string name)
      : m_backend(std::move(backend)), m_default(isDefault), m_name(std::move(name)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IDirectSoundCapture || riid == kIID_IUnknown)) return E_NOINTERFACE;
    *object = static_cast<IDirectSoundCapture*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_refs.Add(); }
  ULONG Release() override { return m_refs.Release(this); }

  // A buffer whose stream fails to open is released at its one reference, which deletes it.
  HRESULT CreateCaptureBuffer(LPCDSCBUFFERDESC desc, IDirectSoundCaptureBuffer** buffer,
                              IUnknown* outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || desc->dwSize != sizeof(DSCBUFFERDESC) || !desc->lpwfxFormat ||
        desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
      return DSERR_INVALIDPARAM;
    if (!IsUsablePcm(desc->lpwfxFormat)) return DSERR_BADFORMAT;
    auto* b = new CCaptureBuffer(m_backend, desc->dwBufferBytes, *desc->lpwfxFormat);
    HRESULT hr = b->Open(m_default ? nullptr : &m_name);
    if (FAILED(hr)) {
      b->Release();
      return hr;
    }
    *buffer = b;
    return DS_OK;
  }

  HRESULT GetCaps(LPDSCCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = DSCCAPS_EMULDRIVER;
    caps->dwFormats = 0x00000FFFu;  // every WAVE_FORMAT_ rate, channel and bit combination
    // Matches IsUsablePcm, which accepts one or two channels.
    caps->dwChannels = 2;
    return DS_OK;
  }

  HRESULT Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

 private:
  RefCount m_refs;
  std::shared_ptr<CDSoundCaptureBackend> m_backend;
  // True: the stream opens the system default device by null name; false: the device named m_name.
  bool m_default;
  std::string m_name;
};

}  // namespace

void DSoundSetCaptureBackend(std::shared_ptr<CDSoundCaptureBackend> backend) {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  g_backend = std::move(backend);
}

std::shared_ptr<CDSoundCaptureBackend> DSoundGetCaptureBackend() {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  // A back end reset to null is replaced by a new SDL one here; objects already made keep theirs
  // through their own shared_ptr.
  if (!g_backend) g_backend = MakeSdlCaptureBackend();
  return g_backend;
}

HRESULT DirectSoundCaptureEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  std::vector<DeviceEntry> devices;
  // Without a sound system there is simply no device to list.
  if (FAILED(ListDevices(*DSoundGetCaptureBackend(), devices)) || devices.empty()) return DS_OK;
  // The primary entry comes first, only when at least one device exists; a callback returning
  // FALSE ends the listing.
  if (!callback(nullptr, "Primary Sound Capture Driver", "", context)) return DS_OK;
  for (const DeviceEntry& d : devices)
    if (!callback(InternGuid(d.guid), d.name.c_str(), "", context)) break;
  return DS_OK;
}

HRESULT DirectSoundCaptureCreate(LPCGUID device, LPDIRECTSOUNDCAPTURE* capture, IUnknown* outer) {
  if (!capture) return DSERR_INVALIDPARAM;
  *capture = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  std::shared_ptr<CDSoundCaptureBackend> backend = DSoundGetCaptureBackend();
  std::vector<DeviceEntry> devices;
  // The list is fetched even for the default device, so no device at all gives DSERR_NODRIVER.
  if (FAILED(ListDevices(*backend, devices)) || devices.empty()) return DSERR_NODRIVER;
  if (!device || *device == DSDEVID_DefaultCapture || *device == DSDEVID_DefaultVoiceCapture) {
    *capture = new CCapture(backend, true, std::string());
    return DS_OK;
  }
  // A GUID from an earlier enumeration still matches while a device of that name and rank exists;
  // removing an earlier same-named device shifts the ranks.
  for (const DeviceEntry& d : devices) {
    if (d.guid == *device) {
      *capture = new CCapture(backend, false, d.name);
      return DS_OK;
    }
  }
  return DSERR_NODRIVER;
}
