// A capture device driven by the test: installed through DSoundSetCaptureBackend, it lets
// capture run without a sound card and hands the captured streams the bytes the test feeds.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dsound/capture_backend.h"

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
