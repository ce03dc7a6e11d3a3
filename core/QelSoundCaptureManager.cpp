/*
 * Supplies the render engine with a block of sound samples, their level and a spectrum. The
 * samples come from a DirectSound capture buffer that a worker thread drains, or, when the
 * engine's output type is 1 and a track is loaded, from a WAVE file read at a given time.
 * Initialization creates the capture object, probes the formats and builds a looping buffer split
 * into notify chunks; CaptureStart then starts the buffer and the worker, which copies each
 * completed chunk into m_sSampleBuffer. Three mutexes divide the state: m_csCapture guards the
 * DirectSound objects and offsets, m_csSamples the sample block, and m_csTrack the wave file and
 * its position.
 */
#include "QelSoundCaptureManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "QelFFT.h"
#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "QelWaveFile.h"
#include "win/event.h"

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Adds one adapter for each enumerated device to the vector passed as context, storing the GUID
// pointer as passed. Returning TRUE asks for the next device.
BOOL CALLBACK AddAdapter(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
  auto* adapters = static_cast<std::vector<std::unique_ptr<CQelSoundCaptureManager_SoundAdapter>>*>(context);
  auto adapter = std::make_unique<CQelSoundCaptureManager_SoundAdapter>();
  adapter->m_pGuid = guid;
  adapter->m_strDescription = description;
  adapters->push_back(std::move(adapter));
  return TRUE;
}

}  // namespace

CQelSoundCaptureManager::CQelSoundCaptureManager() : m_pFFT(std::make_unique<CQelFFT>(kSampleCount)) {
  // Both events are auto-reset, so each signal is consumed by a single wait.
  m_hStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_hNotificationEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // The window gives sample 512 a weight of 1.0 and falls off symmetrically toward both ends.
  for (int i = 0; i < kSampleCount; ++i)
    m_fWindow[i] = 0.54f + 0.46f * std::cos(static_cast<float>(i - 512) * 0.0061359233f);
}

CQelSoundCaptureManager::~CQelSoundCaptureManager() {
  // A worker still running would go on using what is freed here.
  CaptureStop();
  ReleaseCapture();
  CloseHandle(m_hStopEvent);
  CloseHandle(m_hNotificationEvent);
}

// The index bits choose the format: bit 0 picks 16 bits over 8, bit 1 picks stereo over mono, and
// index / 4 picks the rate. Index 13 gives 44100 Hz, 16-bit mono, a block align of 2 and 88200
// bytes a second. Out-of-range indexes are clamped.
WAVEFORMATEX CQelSoundCaptureManager::GetInputFormat(int index) {
  static const DWORD kRates[4] = {8000, 11025, 22050, 44100};
  WAVEFORMATEX f{};
  index = std::clamp(index, 0, kFormatCount - 1);
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nSamplesPerSec = kRates[index / 4];
  f.wBitsPerSample = (index % 2) ? 16 : 8;
  f.nChannels = (index % 4) >= 2 ? 2 : 1;
  f.nBlockAlign = static_cast<WORD>(f.wBitsPerSample / 8 * f.nChannels);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
  return f;
}

// m_adapters owns the entries, and the pointers placed in list stay valid only until the next call
// clears both.
HRESULT CQelSoundCaptureManager::GetEnumAdapter(CArray<CQelSoundCaptureManager_SoundAdapter*>& list) {
  list.RemoveAll();
  m_adapters.clear();
  HRESULT hr = DirectSoundCaptureEnumerateA(&AddAdapter, &m_adapters);
  for (auto& adapter : m_adapters) list.Add(adapter.get());
  return hr;
}

// Releases the interfaces in the reverse of their creation order.
void CQelSoundCaptureManager::ReleaseCapture() {
  std::lock_guard<std::mutex> lock(m_csCapture);
  SafeRelease(m_pDSNotify);
  SafeRelease(m_pDSCBuffer);
  SafeRelease(m_pDSCapture);
}

// The sizes are zeroed and earlier objects released before a new capture object is created. A
// failure therefore leaves no buffer, and GetCaptureData then writes silence.
HRESULT CQelSoundCaptureManager::Initialization(CQelRenderEngine* engine, CQelLogger* logger, GUID* device) {
  m_pEngine = engine;
  {
    std::lock_guard<std::mutex> lock(m_csCapture);
    m_dwNotifySize = 0;
    m_dwNextCaptureOffset = 0;
    m_dwCaptureBufferSize = 0;
  }
  ReleaseCapture();
  IDirectSoundCapture* capture = nullptr;
  HRESULT hr = DirectSoundCaptureCreate(device, &capture, nullptr);
  if (FAILED(hr)) {
    if (logger) logger->WriteMessage(0, "Failed : DirectSoundCaptureCreate.", hr);
    return hr;
  }
  {
    std::lock_guard<std::mutex> lock(m_csCapture);
    m_pDSCapture = capture;
  }
  hr = ScanAvailableInputFormats();
  if (FAILED(hr)) {
    if (logger) logger->WriteMessage(0, "Failed : QelSoundCaptureManager::ScanAvailableInputFormats.", hr);
    return hr;
  }
  WAVEFORMATEX format = GetInputFormat(kUsedFormat);
  hr = SetBufferFormats(&format);
  if (FAILED(hr)) {
    if (logger) logger->WriteMessage(0, "Failed : QelSoundCaptureManager::SetBufferFormats.", hr);
    return hr;
  }
  return S_OK;
}

// A format counts as usable when a trial buffer holding one second of it can be created. Without a
// capture object, every format is marked unusable.
HRESULT CQelSoundCaptureManager::ScanAvailableInputFormats() {
  std::lock_guard<std::mutex> lock(m_csCapture);
  for (int i = 0; i < kFormatCount; ++i) {
    m_bAvailableFormats[i] = false;
    if (!m_pDSCapture) continue;
    WAVEFORMATEX format = GetInputFormat(i);
    DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, format.nAvgBytesPerSec, 0, &format};
    IDirectSoundCaptureBuffer* trial = nullptr;
    if (SUCCEEDED(m_pDSCapture->CreateCaptureBuffer(&desc, &trial, nullptr))) {
      m_bAvailableFormats[i] = true;
      trial->Release();
    }
  }
  return S_OK;
}

HRESULT CQelSoundCaptureManager::SetBufferFormats(WAVEFORMATEX* format) {
  if (!format || format->nBlockAlign == 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_csCapture);
  // A notify chunk is the largest whole number of blocks that fits in 2048 bytes: a block align of
  // 4 gives 2048 and a block align of 3 gives 2046. The buffer holds kNotifyCount such chunks.
  m_dwNotifySize = 2048 - 2048 % format->nBlockAlign;
  m_dwCaptureBufferSize = kNotifyCount * m_dwNotifySize;
  SafeRelease(m_pDSNotify);
  SafeRelease(m_pDSCBuffer);
  if (!m_pDSCapture) return DSERR_UNINITIALIZED;
  DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, m_dwCaptureBufferSize, 0, format};
  HRESULT hr = m_pDSCapture->CreateCaptureBuffer(&desc, &m_pDSCBuffer, nullptr);
  if (FAILED(hr)) return hr;
  hr = m_pDSCBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&m_pDSNotify));
  if (SUCCEEDED(hr)) {
    for (int k = 0; k < kNotifyCount; ++k) {
      // Each notification fires on the last byte of its chunk, so a signal means one whole chunk
      // is complete.
      m_aPosNotify[k].dwOffset = (k + 1) * m_dwNotifySize - 1;
      m_aPosNotify[k].hEventNotify = m_hNotificationEvent;
    }
    hr = m_pDSNotify->SetNotificationPositions(kNotifyCount, m_aPosNotify);
  }
  if (FAILED(hr)) {
    // A buffer that never notifies would leave the worker waiting on nothing.
    SafeRelease(m_pDSNotify);
    SafeRelease(m_pDSCBuffer);
  }
  return hr;
}

HRESULT CQelSoundCaptureManager::CaptureStart() {
  {
    std::lock_guard<std::mutex> lock(m_csCapture);
    m_dwNextCaptureOffset = 0;
    // With no buffer this succeeds without starting a worker. m_wfxInput records the format the
    // buffer actually uses.
    if (!m_pDSCBuffer) return S_OK;
    HRESULT hr = m_pDSCBuffer->Start(DSCBSTART_LOOPING);
    if (FAILED(hr)) return hr;
    m_pDSCBuffer->GetFormat(&m_wfxInput, sizeof(WAVEFORMATEX), nullptr);
  }
  // exchange starts a worker only if none was marked running. A previous worker that ended by
  // itself is joined first so m_thread can be reused.
  if (!m_bThreadLoop.exchange(true)) {
    if (m_thread.joinable()) m_thread.join();  // a worker that already left on its own
    m_thread = std::thread(&CQelSoundCaptureManager::ThreadProc, this);
  }
  return S_OK;
}

void CQelSoundCaptureManager::SetThreadLoop(bool loop) {
  m_bThreadLoop = loop;
  if (!loop) SetEvent(m_hStopEvent);
}

// Stops the worker first and then the buffer under the lock. The wait below gives up after about
// 100 tries of 10 ms, and join then blocks until the worker returns.
HRESULT CQelSoundCaptureManager::CaptureStop() {
  if (m_bThreadLoop) {
    SetThreadLoop(false);
    // The worker sets the flag again as it leaves.
    for (int count = 0; !m_bThreadLoop;) {
      SetEvent(m_hStopEvent);
      SleepMs(10);
      if (++count > 100) break;
    }
    if (m_thread.joinable()) m_thread.join();
    m_bThreadLoop = false;
  }
  std::lock_guard<std::mutex> lock(m_csCapture);
  if (m_pDSCBuffer) m_pDSCBuffer->Stop();
  return S_OK;
}

// Waits up to a second for a completed chunk or a stop request. A stop wake-up sleeps 100 ms
// before the flag is checked again, and while IsOkCapture is false the worker only polls every 10
// ms.
void CQelSoundCaptureManager::ThreadProc(CQelSoundCaptureManager* manager) {
  HANDLE events[2] = {manager->GetNotificationEvent(), manager->GetStopEvent()};
  while (manager->IsThreadLoop()) {
    if (manager->IsOkCapture()) {
      const DWORD r = WaitForMultipleObjects(2, events, FALSE, 1000);
      if (r == WAIT_OBJECT_0)
        manager->GetCaptureData();
      else if (r == WAIT_OBJECT_0 + 1)
        SleepMs(100);
      else if (r == WAIT_FAILED)
        SleepMs(10);  // keeps a broken wait from spinning
    } else {
      SleepMs(10);
    }
  }
  manager->m_bThreadLoop = true;
}

// False only when an engine is set and reports output type 1, the case in which
// GetSoundInformation reads the sound track if one is open.
bool CQelSoundCaptureManager::IsOkCapture() const {
  const CQelRenderEngine* engine = m_pEngine;
  return !(engine && engine->GetOutputType() == 1);
}

// m_bCopying lets GetSoundInformation wait out a copy in progress; once set, it is cleared on
// every return path.
HRESULT CQelSoundCaptureManager::GetCaptureData() {
  std::lock_guard<std::mutex> lock(m_csCapture);
  if (!m_pDSCBuffer) {
    std::lock_guard<std::mutex> samples(m_csSamples);
    std::memset(m_sSampleBuffer, 0, sizeof(m_sSampleBuffer));
    return S_OK;
  }
  m_bCopying = true;
  DWORD readPos = 0;
  HRESULT hr = m_pDSCBuffer->GetCurrentPosition(nullptr, &readPos);
  if (FAILED(hr)) {
    m_bCopying = false;
    return hr;
  }
  // Counts the bytes captured since the last call, wrapping around the ring, and rounds them down
  // to whole chunks. With a read position of 1000, a next offset of 7000, an 8192-byte buffer and
  // 2048-byte chunks, 2192 bytes are available and 2048 are locked.
  LONG available = static_cast<LONG>(readPos) - static_cast<LONG>(m_dwNextCaptureOffset);
  if (available < 0) available += static_cast<LONG>(m_dwCaptureBufferSize);
  const DWORD lockSize = static_cast<DWORD>(available) - static_cast<DWORD>(available) % m_dwNotifySize;
  void *part1 = nullptr, *part2 = nullptr;
  DWORD size1 = 0, size2 = 0;
  hr = m_pDSCBuffer->Lock(m_dwNextCaptureOffset, lockSize, &part1, &size1, &part2, &size2, 0);
  if (FAILED(hr)) {
    m_bCopying = false;
    return hr;
  }
  // The block starts from the previous one, so bytes not captured this time keep their values.
  std::array<short, kSampleCount> block;
  {
    std::lock_guard<std::mutex> samples(m_csSamples);
    std::memcpy(block.data(), m_sSampleBuffer, sizeof(m_sSampleBuffer));
  }
  auto* dest = reinterpret_cast<BYTE*>(block.data());
  // At most one block's worth of bytes is copied, but the offset advances past everything locked,
  // so locked bytes beyond the block are not kept.
  const DWORD want = sizeof(m_sSampleBuffer);
  DWORD copied = std::min(size1, want);
  std::memcpy(dest, part1, copied);
  m_dwNextCaptureOffset = (m_dwNextCaptureOffset + size1) % m_dwCaptureBufferSize;
  if (part2 && copied < want) {
    const DWORD more = std::min(size2, want - copied);
    std::memcpy(dest + copied, part2, more);
    m_dwNextCaptureOffset = (m_dwNextCaptureOffset + size2) % m_dwCaptureBufferSize;
  }
  m_pDSCBuffer->Unlock(part1, size1, part2, size2);
  {
    std::lock_guard<std::mutex> samples(m_csSamples);
    std::memcpy(m_sSampleBuffer, block.data(), sizeof(m_sSampleBuffer));
  }
  m_bCopying = false;
  return S_OK;
}

// A null or empty path leaves no wave file, and so does a file that fails to open; ReadTrack then
// returns silence. The track position restarts at 0 in every case.
void CQelSoundCaptureManager::SetSoundTrackPath(const char* path) {
  std::lock_guard<std::mutex> lock(m_csTrack);
  m_dwTrackPosition = 0;
  m_pWaveFile.reset();
  if (!path) {
    m_strSoundTrackPath.Empty();
    return;
  }
  m_strSoundTrackPath = path;
  if (m_strSoundTrackPath.IsEmpty()) return;
  m_pWaveFile = std::make_unique<CQelWaveFile>();
  if (FAILED(m_pWaveFile->Open(m_strSoundTrackPath))) m_pWaveFile.reset();
}

void CQelSoundCaptureManager::ClearSampleBuffer() {
  std::lock_guard<std::mutex> lock(m_csSamples);
  std::fill(std::begin(m_sSampleBuffer), std::end(m_sSampleBuffer), short{0});
}

HRESULT CQelSoundCaptureManager::IsWaveFile(const char* path) {
  std::string refusal;
  return IsWaveFile(path, refusal);
}

// Fills refusal with the reason for each failure. Only a 44100 Hz file holding samples passes,
// which matches the rate ReadTrack assumes.
HRESULT CQelSoundCaptureManager::IsWaveFile(const char* path, std::string& refusal) {
  refusal.clear();
  CQelWaveFile file;
  if (FAILED(file.Open(path))) {
    refusal = "not a WAVE file of PCM samples (8 or 16 bits, mono or stereo)";
    return E_FAIL;
  }
  const DWORD rate = file.GetFormat()->nSamplesPerSec;
  if (rate != 44100) {
    refusal = "a WAVE file of " + std::to_string(rate) + " Hz; a sound track is sampled at 44100 Hz";
    return E_FAIL;
  }
  if (file.GetSize() == 0) {
    refusal = "the WAVE file holds no samples";
    return E_FAIL;
  }
  return S_OK;
}

// Holding m_csTrack keeps these reads from interleaving with the track reads in
// GetSoundInformation.
HRESULT CQelSoundCaptureManager::GetCaptureDataFromSoundTrack(float time, short* samples) {
  if (!samples) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_csTrack);
  return ReadTrack(time, samples);
}

HRESULT CQelSoundCaptureManager::ReadTrack(float time, short* samples) {
  if (!m_pWaveFile) {
    std::fill(samples, samples + kSampleCount, short{0});
    return S_OK;
  }
  const WAVEFORMATEX* format = m_pWaveFile->GetFormat();
  if (!format) return E_FAIL;
  const WORD bits = format->wBitsPerSample;
  const WORD channels = format->nChannels;
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(bits / 8) * channels;
  // Converts time to a byte offset in the track: 0.5 s of 16-bit stereo is 22050 frames of 4
  // bytes, or 88200 bytes. Negative times give 0.
  const double frames = std::trunc(static_cast<double>(time) * 44100.0);
  const std::uint64_t target = frames > 0 ? frameBytes * static_cast<std::uint64_t>(frames) : 0;

  if (target < m_dwTrackPosition) {
    // An earlier time than the last block: start the track again.
    m_pWaveFile->Close();
    HRESULT hr = m_pWaveFile->Open(m_strSoundTrackPath);
    m_dwTrackPosition = 0;
    if (FAILED(hr)) return hr;
  }
  // Moves forward by reading and discarding up to 1024 bytes at a time. If the track ends before
  // target, samples is left as the caller passed it.
  BYTE discard[1024];
  while (m_dwTrackPosition < target) {
    const DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(sizeof(discard), target - m_dwTrackPosition));
    DWORD got = 0;
    HRESULT hr = m_pWaveFile->Read(discard, piece, &got);
    if (FAILED(hr)) return hr;
    if (got == 0) return S_OK;  // the track has ended
    m_dwTrackPosition += got;
  }

  // Open accepts 8 and 16 bits in one or two channels only: at most 4096 bytes.
  std::array<BYTE, kSampleCount * 4> block;
  const DWORD blockBytes = static_cast<DWORD>(frameBytes * kSampleCount);
  if (blockBytes == 0 || blockBytes > block.size()) return S_OK;
  DWORD got = 0;
  HRESULT hr = m_pWaveFile->Read(block.data(), blockBytes, &got);
  // A short final block also leaves samples untouched, while the position still advances by the
  // bytes read.
  m_dwTrackPosition += got;
  if (FAILED(hr)) return hr;
  if (got < blockBytes) return S_OK;

  // Each frame becomes one sample, with stereo channels averaged. 8-bit values are unsigned, so
  // they are centred on 128 and scaled by 256: bytes 200 and 100 give (150 - 128) * 256 = 5632.
  const BYTE* p = block.data();
  for (int i = 0; i < kSampleCount; ++i) {
    if (bits == 16) {
      const int left = static_cast<int16_t>(p[0] | (p[1] << 8));
      if (channels == 2) {
        const int right = static_cast<int16_t>(p[2] | (p[3] << 8));
        samples[i] = static_cast<short>((left + right) / 2);
      } else {
        samples[i] = static_cast<short>(left);
      }
    } else {
      const int value = channels == 2 ? (p[0] + p[1]) / 2 : p[0];
      samples[i] = static_cast<short>((value - 128) * 256);
    }
    p += frameBytes;
  }
  return S_OK;
}

// Takes samples from the track when the engine's output type is 1 and a wave file is open.
// Otherwise it copies the captured block, after waiting up to about a second for a copy in
// progress.
HRESULT CQelSoundCaptureManager::GetSoundInformation(float time, WORD& level, float* spectrum, short* samples) {
  if (!spectrum || !samples) return E_POINTER;
  bool fromTrack = false;
  const CQelRenderEngine* engine = m_pEngine;
  if (engine && engine->GetOutputType() == 1) {
    std::lock_guard<std::mutex> lock(m_csTrack);
    if (m_pWaveFile) {
      fromTrack = true;
      if (FAILED(ReadTrack(time, samples))) return E_FAIL;
    }
  }
  if (!fromTrack) {
    for (int count = 0; m_bCopying;) {
      SleepMs(1);
      if (++count > 1000) break;
    }
    std::lock_guard<std::mutex> lock(m_csSamples);
    std::memcpy(samples, m_sSampleBuffer, sizeof(m_sSampleBuffer));
  }

  // The windowed samples are written into the FFT object's buffer, and the same buffer is read
  // back for each bin after Transform.
  float* buffer = m_pFFT->GetBuffer();
  std::int64_t sum = 0;
  for (int i = 0; i < kSampleCount; ++i) {
    buffer[i] = static_cast<float>(samples[i]) * m_fWindow[i];
    sum += std::abs(static_cast<int>(samples[i]));
  }
  // Level is the mean absolute sample divided by m_fCaptureLevel, capped at 1 and scaled to
  // 0..65535. A mean of 500 against a capture level of 1000 gives 0.5, which rounds to 32768.
  const float captureLevel = m_fCaptureLevel;
  float value;
  if (captureLevel > 0.0f)
    value = static_cast<float>(sum) / (captureLevel * static_cast<float>(kSampleCount));
  else
    value = sum > 0 ? 1.0f : 0.0f;  // no threshold: any sound is full level
  if (value > 1.0f) value = 1.0f;
  level = static_cast<WORD>(std::nearbyint(value * 65535.0f));

  m_pFFT->Transform();
  // Bin 0 is always 0. For the other bins, the factor i/512 weights higher bins more, and only the
  // part above 70 is kept, scaled by the level: a value of 90 at full level gives 0.5.
  spectrum[0] = 0.0f;
  for (int i = 1; i < kSpectrumCount; ++i) {
    const float v = buffer[i];
    const float d = 10.0f * std::log10(1.0f + (static_cast<float>(i) / 512.0f) * v * v);
    spectrum[i] = d >= 70.0f ? (d - 70.0f) * value * 0.025f : 0.0f;
  }
  return S_OK;
}
