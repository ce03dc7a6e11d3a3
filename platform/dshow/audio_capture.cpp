// The audio input devices: SDL capture devices as DirectShow capture filters with one PCM
// output pin "Capture" whose format and buffer size can be set before the graph runs.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "dshow/audio_capture.h"
#include "dshow/enumerators.h"
#include "dsound/mmsystem.h"

namespace dshow {

namespace {

class CAudioCaptureFilter;

// Reference counts go to the owning filter, and the pin offers a single media type built from
// m_format, which SetFormat may change only before connection.
class CAudioCapturePin final : public CBaseOutputPin, public IAMStreamConfig, public IAMBufferNegotiation {
 public:
  CAudioCapturePin(CBaseFilter* filter, CCritSec* lock) : CBaseOutputPin("Audio capture", filter, lock, nullptr, u"Capture") {
    // The default is 44.1 kHz 16-bit stereo: four bytes per frame, 176400 bytes a second.
    m_format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IAMStreamConfig) *object = static_cast<IAMStreamConfig*>(this);
    else if (iid == IID_IAMBufferNegotiation) *object = static_cast<IAMBufferNegotiation*>(this);
    else return CBaseOutputPin::QueryInterface(iid, object);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_pFilter->AddRef(); }
  ULONG Release() override { return m_pFilter->Release(); }

  HRESULT CheckMediaType(const CMediaType* type) override {
    // Only a type equal to the one GetMediaType builds from the current format is accepted.
    CMediaType mine;
    GetMediaType(0, &mine);
    return mine == *type ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    type->Clear();
    type->SetType(&MEDIATYPE_Audio);
    type->SetSubtype(&MEDIASUBTYPE_PCM);
    type->SetFormatType(&FORMAT_WaveFormatEx);
    type->SetSampleSize(m_format.nBlockAlign);
    type->SetFormat(reinterpret_cast<const BYTE*>(&m_format), sizeof m_format);
    return S_OK;
  }

  // IAMStreamConfig: PCM of 8 or 16 bits, one or two channels.
  HRESULT SetFormat(AM_MEDIA_TYPE* type) override {
    // Sixteen bytes is a WAVEFORMATEX without cbSize; at most sizeof(WAVEFORMATEX) bytes are
    // copied, and a short block leaves the rest zero.
    if (!type || !(type->formattype == FORMAT_WaveFormatEx) || type->cbFormat < 16 || !type->pbFormat) return E_INVALIDARG;
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    WAVEFORMATEX wfx{};
    std::memcpy(&wfx, type->pbFormat, std::min<std::size_t>(type->cbFormat, sizeof wfx));
    if (wfx.wFormatTag != WAVE_FORMAT_PCM || (wfx.wBitsPerSample != 8 && wfx.wBitsPerSample != 16) ||
        wfx.nChannels < 1 || wfx.nChannels > 2 || wfx.nSamplesPerSec < 8000 || wfx.nSamplesPerSec > 192000)
      return VFW_E_TYPE_NOT_ACCEPTED;
    // Block size and byte rate are worked out again, ignoring what the caller sent: 22050 Hz,
    // mono, 8-bit gives 1 byte and 22050 bytes a second.
    wfx.nBlockAlign = static_cast<WORD>(wfx.nChannels * wfx.wBitsPerSample / 8);
    wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
    wfx.cbSize = 0;
    m_format = wfx;
    return S_OK;
  }
  HRESULT GetFormat(AM_MEDIA_TYPE** type) override {
    if (!type) return E_POINTER;
    CMediaType mt;
    GetMediaType(0, &mt);
    *type = CreateMediaType(&mt);
    return *type ? S_OK : E_OUTOFMEMORY;
  }
  // IAMBufferNegotiation: the size of the blocks delivered.
  HRESULT SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* properties) override {
    if (!properties) return E_POINTER;
    // A size outside 1 byte to 1 MiB is ignored, yet S_OK is still returned.
    if (properties->cbBuffer > 0 && properties->cbBuffer <= (1 << 20)) m_bufferBytes = properties->cbBuffer;
    return S_OK;
  }
  HRESULT GetAllocatorProperties(ALLOCATOR_PROPERTIES* properties) override {
    if (!properties) return E_POINTER;
    *properties = ALLOCATOR_PROPERTIES{4, m_bufferBytes, 1, 0};
    return S_OK;
  }

  const WAVEFORMATEX& Format() const { return m_format; }
  // The size is rounded down to whole frames: 7350 bytes with four-byte frames gives 7348, which
  // is 1837 frames.
  LONG BufferBytes() const { return m_bufferBytes - m_bufferBytes % std::max<LONG>(1, m_format.nBlockAlign); }

 private:
  WAVEFORMATEX m_format;
  LONG m_bufferBytes = 7350;
};

class CAudioCaptureFilter final : public CBaseFilter {
 public:
  explicit CAudioCaptureFilter(std::string device)
      : CBaseFilter("Audio capture", nullptr, &m_lock, CLSID_VelmoraMediaSource),
        m_device(std::move(device)),
        m_pin(std::make_unique<CAudioCapturePin>(this, &m_lock)) {}
  ~CAudioCaptureFilter() override { StopCapture(); }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }

  HRESULT Run(REFERENCE_TIME start) override {
    // Capture starts only on entering the running state; a second Run changes nothing.
    if (m_State == State_Running) return S_OK;
    CBaseFilter::Run(start);
    StartCapture();
    return S_OK;
  }
  HRESULT Pause() override {
    // Pausing stops capture too, so a later Run opens the device again and time stamps start over
    // at zero.
    StopCapture();
    return CBaseFilter::Pause();
  }
  HRESULT Stop() override {
    StopCapture();
    return CBaseFilter::Stop();
  }

 private:
  void StartCapture() {
    // Without a connected pin or a working audio subsystem the filter runs but delivers nothing.
    if (!m_pin->IsConnected() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    const WAVEFORMATEX& f = m_pin->Format();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(f.nSamplesPerSec);
    want.format = f.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(f.nChannels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    // The 1 opens a capture device, and an empty name means SDL's default one; with no changes
    // allowed, SDL converts to the wanted format.
    m_sdl = SDL_OpenAudioDevice(m_device.empty() ? nullptr : m_device.c_str(), 1, &want, &have, 0);
    if (m_sdl == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    SDL_PauseAudioDevice(m_sdl, 0);
    m_stop = false;
    m_thread = std::thread([this] { CaptureLoop(); });
  }

  void StopCapture() {
    // The stop flag is set and downstream flushed before the join so a thread held up delivering
    // can return and see the flag; the flush ends only after it has gone.
    if (m_thread.joinable()) {
      m_stop = true;
      m_pin->DeliverBeginFlush();
      m_thread.join();
      m_pin->DeliverEndFlush();
    }
    if (m_sdl) {
      SDL_CloseAudioDevice(m_sdl);
      m_sdl = 0;
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  // Format and block size are read once per run; captured bytes pile up in pending until a whole
  // block can be sent, and the loop sleeps 5 ms only when SDL had nothing new.
  void CaptureLoop() {
    const WAVEFORMATEX f = m_pin->Format();
    const LONG block = m_pin->BufferBytes();
    LONGLONG delivered = 0;  // sample frames
    std::vector<BYTE> pending;
    while (!m_stop) {
      BYTE chunk[4096];
      const Uint32 got = SDL_DequeueAudio(m_sdl, chunk, sizeof chunk);
      pending.insert(pending.end(), chunk, chunk + got);
      if (static_cast<LONG>(pending.size()) < block) {
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      IMediaSample* sample = m_pin->NewSample(block);
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      std::memcpy(data, pending.data(), static_cast<std::size_t>(block));
      pending.erase(pending.begin(), pending.begin() + block);
      const LONGLONG frames = block / f.nBlockAlign;
      // Times come from the frames sent so far: a first block of 1837 frames at 44100 Hz runs from
      // 0 to 416553 units of 100 ns.
      REFERENCE_TIME s = delivered * UNITS / f.nSamplesPerSec;
      REFERENCE_TIME e = (delivered + frames) * UNITS / f.nSamplesPerSec;
      sample->SetTime(&s, &e);
      delivered += frames;
      m_pin->Deliver(sample);
      sample->Release();
    }
  }

  CCritSec m_lock;
  std::string m_device;
  std::unique_ptr<CAudioCapturePin> m_pin;
  SDL_AudioDeviceID m_sdl = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

}  // namespace

std::vector<std::string> AudioCaptureDevices() {
  std::vector<std::string> names;
  // The subsystem is started for the listing and released again; if it cannot start, the list is
  // empty.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int n = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

IBaseFilter* CreateAudioCaptureFilter(const std::string& device) { return new CAudioCaptureFilter(device); }

}  // namespace dshow
