// SDL audio capture as the default back end. SDL converts from the device's own format to the
// one asked for, so every PCM format of the capture buffers can be delivered.
#include <SDL.h>

#include <cstring>

#include "dsound/capture_backend.h"
#include "dsound/dsound.h"

namespace {

bool InitSdlAudio() {
  // SDL counts its subsystem users; the audio subsystem stays up for the life of the process.
  static const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return ok;
}

class CSdlCaptureStream : public CDSoundCaptureStream {
 public:
  explicit CSdlCaptureStream(DSoundCaptureSink sink) : m_sink(std::move(sink)) {}
  ~CSdlCaptureStream() override {
    if (m_device) SDL_CloseAudioDevice(m_device);  // waits for a running callback
  }
  HRESULT Start() override {
    SDL_PauseAudioDevice(m_device, 0);
    return DS_OK;
  }
  void Stop() override { SDL_PauseAudioDevice(m_device, 1); }

  static void SDLCALL Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<CSdlCaptureStream*>(user);
    if (len > 0) self->m_sink(stream, static_cast<std::size_t>(len));
  }

  DSoundCaptureSink m_sink;
  SDL_AudioDeviceID m_device = 0;
};

class CSdlCaptureBackend : public CDSoundCaptureBackend {
 public:
  HRESULT GetDeviceNames(std::vector<std::string>& names) override {
    names.clear();
    if (!InitSdlAudio()) return DSERR_NODRIVER;
    int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 1);
      names.emplace_back(name ? name : "");
    }
    return DS_OK;
  }

  HRESULT OpenStream(const char* name, const WAVEFORMATEX& format, DSoundCaptureSink sink,
                     std::unique_ptr<CDSoundCaptureStream>& stream) override {
    if (!InitSdlAudio()) return DSERR_NODRIVER;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return DSERR_BADFORMAT;
    auto s = std::make_unique<CSdlCaptureStream>(std::move(sink));
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof(want));
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.nChannels);
    // About 10 ms a callback: well below the notification steps the engine uses.
    Uint16 samples = 64;
    while (samples < 4096 && samples * 100u < format.nSamplesPerSec) samples *= 2;
    want.samples = samples;
    want.callback = &CSdlCaptureStream::Callback;
    want.userdata = s.get();
    SDL_AudioSpec have;
    s->m_device = SDL_OpenAudioDevice(name, 1, &want, &have, 0);
    if (s->m_device == 0) return DSERR_NODRIVER;
    stream = std::move(s);
    return DS_OK;
  }
};

}  // namespace

std::shared_ptr<CDSoundCaptureBackend> MakeSdlCaptureBackend() {
  return std::make_shared<CSdlCaptureBackend>();
}
