// Where capture buffers get their sound: SDL audio capture by default, or a back end that a
// test installs, so that capture runs without a sound card.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsound/mmsystem.h"

// Receives captured bytes in the stream's format, on the back end's own thread.
using DSoundCaptureSink = std::function<void(const BYTE* data, std::size_t bytes)>;

// One opened capture device. Destroying it closes the device; the sink is not called after the
// destructor returns.
class CDSoundCaptureStream {
 public:
  virtual ~CDSoundCaptureStream() = default;
  virtual HRESULT Start() = 0;
  virtual void Stop() = 0;
};

class CDSoundCaptureBackend {
 public:
  virtual ~CDSoundCaptureBackend() = default;
  // The capture devices by name; a failure when the sound system cannot be reached.
  virtual HRESULT GetDeviceNames(std::vector<std::string>& names) = 0;
  // Opens a device (null name: the default one), stopped, delivering the given PCM format.
  virtual HRESULT OpenStream(const char* name, const WAVEFORMATEX& format, DSoundCaptureSink sink,
                             std::unique_ptr<CDSoundCaptureStream>& stream) = 0;
};

// Objects created afterwards use this back end (null: SDL again); objects keep theirs.
void DSoundSetCaptureBackend(std::shared_ptr<CDSoundCaptureBackend> backend);
std::shared_ptr<CDSoundCaptureBackend> DSoundGetCaptureBackend();
