// The default sound renderer: PCM samples go to an SDL audio device; the queue of the device
// paces the stream. Without a usable device the samples are timed by the stream clock instead,
// so a graph still runs (and ends) in real time.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "dshow/factory.h"
#include "dshow/streams.h"
#include "dsound/mmsystem.h"

namespace dshow {

namespace {

// PCM is queued on an SDL output device opened at Run with the format received on connection and
// closed at Stop.
class CAudioRendererFilter final : public CBaseRenderer {
 public:
  CAudioRendererFilter() : CBaseRenderer(CLSID_DSoundRender, "Audio Renderer", nullptr, nullptr) {}
  ~CAudioRendererFilter() override { CloseDevice(); }

  HRESULT CheckMediaType(const CMediaType* type) override {
    // Only PCM of 8 or 16 bits with 1 to 8 channels and a nonzero rate is accepted; the other
    // rendering options are not.
    if (!(type->majortype == MEDIATYPE_Audio) || !(type->formattype == FORMAT_WaveFormatEx) ||
        type->cbFormat < sizeof(WAVEFORMATEX) || !type->pbFormat)
      return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    if (wfx->wFormatTag != WAVE_FORMAT_PCM || (wfx->wBitsPerSample != 8 && wfx->wBitsPerSample != 16) ||
        wfx->nChannels < 1 || wfx->nChannels > 8 || wfx->nSamplesPerSec == 0)
      return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
  }

  HRESULT SetMediaType(const CMediaType* type) override {
    // The format is only stored here; the device gets it when Run opens it.
    m_format = *reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    return S_OK;
  }

  HRESULT Pause() override {
    if (m_device) SDL_PauseAudioDevice(m_device, 1);
    return CBaseRenderer::Pause();
  }

  HRESULT Run(REFERENCE_TIME start) override {
    // The device is opened once and kept through Pause, which only halts playback.
    if (!m_device) OpenDevice();
    if (m_device) SDL_PauseAudioDevice(m_device, 0);
    return CBaseRenderer::Run(start);
  }

  HRESULT Stop() override {
    const HRESULT hr = CBaseRenderer::Stop();
    // Closing at Stop lets the next Run open the device with whatever format was connected by
    // then.
    CloseDevice();
    return hr;
  }

  HRESULT BeginFlush() override {
    const HRESULT hr = CBaseRenderer::BeginFlush();
    // Sound already queued is dropped so that none from before the flush is heard.
    if (m_device) SDL_ClearQueuedAudio(m_device);
    return hr;
  }

  HRESULT ShouldDrawSampleNow(IMediaSample*, REFERENCE_TIME*, REFERENCE_TIME*) override {
    return m_device ? S_FALSE : S_OK;
  }

  HRESULT DoRenderSample(IMediaSample* sample) override {
    // With no device the sample is simply discarded.
    if (!m_device) return S_OK;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG bytes = sample->GetActualDataLength();
    if (bytes > 0) SDL_QueueAudio(m_device, data, static_cast<Uint32>(bytes));
    // Hold the stream back while more than half a second waits in the queue.
    const Uint32 limit = m_format.nAvgBytesPerSec / 2;
    // The wait also ends on abort or stop, so stopping the graph does not block on a full queue.
    while (!Aborting() && m_State != State_Stopped && SDL_GetQueuedAudioSize(m_device) > limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return S_OK;
  }

  void OnEndOfStream() override {
    // EC_COMPLETE once the queued sound has been heard.
    while (m_device && !Aborting() && m_State == State_Running && SDL_GetQueuedAudioSize(m_device) > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  void OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    m_sdlInit = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(m_format.nSamplesPerSec);
    want.format = m_format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(m_format.nChannels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    // The 0 opens SDL's default output device; on failure the subsystem is released again and the
    // renderer keeps running with no device.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) CloseDevice();
  }

  void CloseDevice() {
    if (m_device) {
      SDL_ClearQueuedAudio(m_device);
      SDL_CloseAudioDevice(m_device);
      m_device = 0;
    }
    if (m_sdlInit) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      m_sdlInit = false;
    }
  }

  WAVEFORMATEX m_format{};
  SDL_AudioDeviceID m_device = 0;
  bool m_sdlInit = false;
};

}  // namespace

IUnknown* CreateAudioRenderer() { return static_cast<IBaseFilter*>(new CAudioRendererFilter); }

}  // namespace dshow
