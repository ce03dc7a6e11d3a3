// Where capture buffers get their sound: SDL audio capture by default, or a back end that a
// test installs (the fake below), so that capture runs without a sound card.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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

// A capture device driven by its user: Feed hands bytes to every started stream at once, on the
// calling thread.
class CDSoundFakeCaptureBackend : public CDSoundCaptureBackend {
 public:
  explicit CDSoundFakeCaptureBackend(std::vector<std::string> deviceNames = {"Fake Capture"});
  ~CDSoundFakeCaptureBackend() override;

  HRESULT GetDeviceNames(std::vector<std::string>& names) override;
  HRESULT OpenStream(const char* name, const WAVEFORMATEX& format, DSoundCaptureSink sink,
                     std::unique_ptr<CDSoundCaptureStream>& stream) override;

  void Feed(const void* data, std::size_t bytes);
  // Opening fails with this result while it is negative (0: opening works).
  void SetOpenResult(HRESULT hr);
  void SetUnreachable(bool unreachable);
  int GetOpenStreamCount() const;
  int GetStartedStreamCount() const;
  // Format of the stream opened last (zeroed before any).
  WAVEFORMATEX GetLastFormat() const;

 private:
  class Stream;
  friend class Stream;

  mutable std::mutex m_mutex;
  std::vector<std::string> m_names;
  std::vector<Stream*> m_streams;
  HRESULT m_openResult = 0;
  bool m_unreachable = false;
  WAVEFORMATEX m_lastFormat{};
};
