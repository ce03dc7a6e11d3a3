/*
 * Tests the DirectSound capture layer mostly against a fake backend that each FakeCapture test
 * installs with DSoundSetCaptureBackend and removes in TearDown, then once against SDL's dummy
 * driver with no fake installed. The fake's Feed hands bytes to the layer as if a device had
 * recorded them; a started buffer writes them into its ring at the capture cursor, wrapping at the
 * end, and fires any notification events whose offsets the cursor passes. The fixture's MakeBuffer
 * has to run first in the buffer tests, because it opens the device, creates the buffer and
 * fetches the notify interface that those tests use. The tests check enumeration, creation errors,
 * ring positions and locks, notifications, one-shot capture and format and caps reads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "fake_capture_backend.h"
#include "dsound/dsound.h"
#include "win/event.h"
#include "test_time.h"

namespace {

// Derives the block size and byte rate from the other fields, e.g. 44100 Hz stereo 16-bit gives
// nBlockAlign 4 and nAvgBytesPerSec 176400; tests that need a bad format change a field
// afterwards.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// Collects each enumerated entry; stopAfter caps how many entries are taken before the callback
// asks enumeration to stop.
struct Listed {
  std::vector<LPGUID> guids;
  std::vector<std::string> names;
  size_t stopAfter = 1000;
};

BOOL CALLBACK Collect(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
  auto* l = static_cast<Listed*>(context);
  l->guids.push_back(guid);
  l->names.push_back(description);
  // Returning FALSE ends the enumeration: with stopAfter 2 the callback returns FALSE on the
  // second entry, so exactly two are recorded.
  return l->names.size() < l->stopAfter ? TRUE : FALSE;
}

class FakeCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two devices share one name so that the tests can check that their GUIDs still differ.
    fake = std::make_shared<CDSoundFakeCaptureBackend>(
        std::vector<std::string>{"Line In", "USB Mic", "USB Mic"});
    DSoundSetCaptureBackend(fake);
  }
  void TearDown() override { DSoundSetCaptureBackend(nullptr); }

  // A started looping buffer of `bytes` bytes, 44100 Hz 16-bit mono, on the default device.
  void MakeBuffer(DWORD bytes) {
    ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DS_OK);
    WAVEFORMATEX f = Pcm(44100, 1, 16);
    DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, bytes, 0, &f};
    ASSERT_EQ(capture->CreateCaptureBuffer(&desc, &buffer, nullptr), DS_OK);
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), S_OK);
  }
  // Releases in reverse order of acquisition; SafeRelease is also reached from the destructor, so
  // tests that never made a buffer leave all three pointers null.
  void TearDownBuffer() {
    SafeRelease(notify);
    SafeRelease(buffer);
    SafeRelease(capture);
  }
  ~FakeCapture() override { TearDownBuffer(); }

  // Sequential byte values starting at first, wrapping modulo 256, so each fed byte can be
  // recognised after it lands in the ring.
  std::vector<BYTE> Bytes(size_t n, int first) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(first + i);
    return v;
  }

  std::shared_ptr<CDSoundFakeCaptureBackend> fake;
  IDirectSoundCapture* capture = nullptr;
  IDirectSoundCaptureBuffer* buffer = nullptr;
  IDirectSoundNotify* notify = nullptr;
};

TEST_F(FakeCapture, EnumerationListsPrimaryFirstThenDevicesWithStableGuids) {
  Listed a, b;
  ASSERT_EQ(DirectSoundCaptureEnumerateA(&Collect, &a), DS_OK);
  ASSERT_EQ(DirectSoundCaptureEnumerateA(&Collect, &b), DS_OK);
  // Four entries: the primary device first, with a null GUID, then the fake's three devices in
  // their given order.
  ASSERT_EQ(a.names.size(), 4u);
  EXPECT_EQ(a.guids[0], nullptr);
  EXPECT_EQ(a.names[1], "Line In");
  EXPECT_EQ(a.names[3], "USB Mic");
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_NE(a.guids[i], nullptr);
    EXPECT_EQ(*a.guids[i], *b.guids[i]);  // same device, same GUID on every listing
  }
  EXPECT_FALSE(*a.guids[2] == *a.guids[3]);  // two devices of one name stay apart

  Listed stopped;
  stopped.stopAfter = 2;
  // The return value is ignored here; only the count of entries taken before the callback said
  // stop is checked.
  DirectSoundCaptureEnumerateA(&Collect, &stopped);
  EXPECT_EQ(stopped.names.size(), 2u);

  // each listed GUID opens its own device; an unknown one opens none
  for (size_t i = 1; i < 4; ++i) {
    IDirectSoundCapture* c = nullptr;
    EXPECT_EQ(DirectSoundCaptureCreate(a.guids[i], &c, nullptr), DS_OK);
    SafeRelease(c);
  }
  GUID other = *a.guids[1];
  // Flipping one bit of a listed GUID yields a GUID that no device has, so the create must fail
  // and leave the out pointer null.
  other.Data1 ^= 1;
  IDirectSoundCapture* c = nullptr;
  EXPECT_EQ(DirectSoundCaptureCreate(&other, &c, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(DirectSoundCaptureCreate(&DSDEVID_DefaultCapture, &c, nullptr), DS_OK);
  SafeRelease(c);
}

TEST_F(FakeCapture, NoSoundSystemOrNoDeviceListsNothingAndCreateFails) {
  for (bool unreachable : {true, false}) {
    // Each pass starts from a backend with no devices; the unreachable pass then replaces it with
    // one that reports no sound system at all. In both cases enumeration succeeds but lists not
    // even the primary entry, and creating the default device fails with DSERR_NODRIVER.
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
    if (unreachable) {
      auto f = std::make_shared<CDSoundFakeCaptureBackend>();
      f->SetUnreachable(true);
      DSoundSetCaptureBackend(f);
    }
    Listed l;
    EXPECT_EQ(DirectSoundCaptureEnumerateA(&Collect, &l), DS_OK);
    EXPECT_TRUE(l.names.empty());
    IDirectSoundCapture* c = nullptr;
    EXPECT_EQ(DirectSoundCaptureCreate(nullptr, &c, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(c, nullptr);
  }
}

TEST_F(FakeCapture, CreateCaptureBufferRefusesBadDescriptionsAndReportsOpenFailures) {
  ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DS_OK);
  struct Case {
    const char* what;
    DWORD size;
    DWORD bytes;
    WAVEFORMATEX format;
    HRESULT expected;
  };
  WAVEFORMATEX floatFormat = Pcm(44100, 1, 32);
  // Tag 3 is WAVE_FORMAT_IEEE_FLOAT, which the layer refuses as a bad format rather than as a bad
  // parameter.
  floatFormat.wFormatTag = 3;
  WAVEFORMATEX badAlign = Pcm(44100, 2, 16);
  // Stereo 16-bit needs a block of 4 bytes, so a block align of 2 contradicts the other fields.
  badAlign.nBlockAlign = 2;
  const Case cases[] = {
      {"good", sizeof(DSCBUFFERDESC), 32768, Pcm(44100, 1, 16), DS_OK},
      {"8-bit stereo", sizeof(DSCBUFFERDESC), 22050, Pcm(11025, 2, 8), DS_OK},
      {"wrong dwSize", 12, 32768, Pcm(44100, 1, 16), DSERR_INVALIDPARAM},
      {"too small", sizeof(DSCBUFFERDESC), 2, Pcm(44100, 1, 16), DSERR_INVALIDPARAM},
      {"float", sizeof(DSCBUFFERDESC), 32768, floatFormat, DSERR_BADFORMAT},
      {"24-bit", sizeof(DSCBUFFERDESC), 32768, Pcm(44100, 1, 24), DSERR_BADFORMAT},
      {"block align", sizeof(DSCBUFFERDESC), 32768, badAlign, DSERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX f = c.format;
    DSCBUFFERDESC desc{c.size, 0, c.bytes, 0, &f};
    IDirectSoundCaptureBuffer* b = nullptr;
    EXPECT_EQ(capture->CreateCaptureBuffer(&desc, &b, nullptr), c.expected) << c.what;
    // An out pointer is filled only on success; every failed case must leave it null.
    EXPECT_EQ(b != nullptr, c.expected == DS_OK) << c.what;
    SafeRelease(b);
  }
  // After the loop no stream stays open in the backend: the accepted buffers were released, and
  // the refused ones opened nothing.
  EXPECT_EQ(fake->GetOpenStreamCount(), 0);

  // The backend's own open failure is passed back to the caller unchanged, and no buffer is handed
  // out.
  fake->SetOpenResult(DSERR_ALLOCATED);
  WAVEFORMATEX f = Pcm(44100, 1, 16);
  DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, 32768, 0, &f};
  IDirectSoundCaptureBuffer* b = nullptr;
  EXPECT_EQ(capture->CreateCaptureBuffer(&desc, &b, nullptr), DSERR_ALLOCATED);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(capture->CreateCaptureBuffer(nullptr, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(FakeCapture, CapturedBytesWrapAroundTheRingAndLockGivesTwoParts) {
  MakeBuffer(16);
  auto before = Bytes(6, 0);
  // While the buffer is stopped, fed bytes are dropped, so the cursor stays at 0.
  fake->Feed(before.data(), before.size());  // stopped: nothing arrives
  DWORD cap = 99, read = 99;
  buffer->GetCurrentPosition(&cap, &read);
  EXPECT_EQ(cap, 0u);

  ASSERT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
  DWORD status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, DSCBSTATUS_CAPTURING | DSCBSTATUS_LOOPING);
  auto first = Bytes(12, 100);
  auto second = Bytes(10, 200);
  fake->Feed(first.data(), first.size());
  // Of 22 fed bytes in a 16-byte ring, the first 12 fill offsets 0-11, then 4 land at 12-15 and 6
  // wrap to 0-5, leaving the cursor at 6 with the read cursor equal to it.
  fake->Feed(second.data(), second.size());  // 4 bytes to the end, 6 from the start
  buffer->GetCurrentPosition(&cap, &read);
  EXPECT_EQ(cap, 6u);
  EXPECT_EQ(read, 6u);

  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A lock at offset 12 for 8 bytes runs 4 bytes to the end and 4 from the start, which hold bytes
  // 0-3 and 4-7 of the second feed.
  ASSERT_EQ(buffer->Lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
  ASSERT_EQ(n1, 4u);
  ASSERT_EQ(n2, 4u);
  const BYTE* b1 = static_cast<const BYTE*>(p1);
  const BYTE* b2 = static_cast<const BYTE*>(p2);
  EXPECT_EQ(std::vector<BYTE>(b1, b1 + 4), std::vector<BYTE>(second.begin(), second.begin() + 4));
  EXPECT_EQ(std::vector<BYTE>(b2, b2 + 4), std::vector<BYTE>(second.begin() + 4, second.begin() + 8));
  EXPECT_EQ(buffer->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL);  // one lock at a time
  EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);

  // a region that does not wrap has no second part
  ASSERT_EQ(buffer->Lock(0, 6, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 6u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  buffer->Unlock(p1, n1, p2, n2);

  // An offset equal to the buffer size, or a length larger than it, is refused.
  EXPECT_EQ(buffer->Lock(16, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(0, 17, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Stop(), DS_OK);
  // Stop also stops the backend stream.
  EXPECT_EQ(fake->GetStartedStreamCount(), 0);
  // a new capture begins at the start of the buffer
  ASSERT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
  buffer->GetCurrentPosition(&cap, &read);
  EXPECT_EQ(cap, 0u);
  buffer->Stop();
}

TEST_F(FakeCapture, NotificationsFireWhenTheCursorPassesTheirOffsets) {
  MakeBuffer(32);
  HANDLE e[4];
  DSBPOSITIONNOTIFY pos[4];
  for (int k = 0; k < 4; ++k) {
    e[k] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Positions 7, 15, 23 and 31 are the last byte of each quarter of the 32-byte ring; the events
    // are auto-reset, so each wait consumes a signal.
    pos[k] = {static_cast<DWORD>((k + 1) * 8 - 1), e[k]};
  }
  ASSERT_EQ(notify->SetNotificationPositions(4, pos), DS_OK);
  DSBPOSITIONNOTIFY outside{32, e[0]};
  EXPECT_EQ(notify->SetNotificationPositions(1, &outside), DSERR_INVALIDPARAM);
  ASSERT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
  // Positions can only be set while the buffer is stopped.
  EXPECT_EQ(notify->SetNotificationPositions(4, pos), DSERR_INVALIDCALL);

  auto data = Bytes(7, 0);
  fake->Feed(data.data(), 7);  // up to offset 6: none passed yet
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_TIMEOUT);
  fake->Feed(data.data(), 1);  // offset 7
  // WAIT_OBJECT_0 names e[0], and that wait also resets it.
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0);
  auto more = Bytes(32, 0);
  // The 32 bytes pass offsets 8-31 and then 0-7, firing e[1], e[2], e[3] and then e[0] again.
  fake->Feed(more.data(), 32);  // offsets 8..31 and round to 7 again
  EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e[1], 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e[3], 0), WAIT_OBJECT_0);
  // Offset 31 was passed only once, and the previous wait consumed that signal.
  EXPECT_EQ(WaitForSingleObject(e[3], 0), WAIT_TIMEOUT);
  buffer->Stop();
  for (HANDLE h : e) CloseHandle(h);
}

// An 8-byte buffer started without DSCBSTART_LOOPING records until it is full, then stops on its
// own and signals the DSBPN_OFFSETSTOP event, which is manual-reset so that it stays signalled.
TEST_F(FakeCapture, OneShotBufferStopsWhenFullAndSignalsTheStopPosition) {
  MakeBuffer(8);
  HANDLE stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DSBPOSITIONNOTIFY stop{DSBPN_OFFSETSTOP, stopEvent};
  ASSERT_EQ(notify->SetNotificationPositions(1, &stop), DS_OK);
  ASSERT_EQ(buffer->Start(0), DS_OK);
  auto data = Bytes(12, 1);
  fake->Feed(data.data(), data.size());
  DWORD status = 1, cap = 9;
  buffer->GetStatus(&status);
  buffer->GetCurrentPosition(&cap, nullptr);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(cap, 0u);
  EXPECT_EQ(WaitForSingleObject(stopEvent, 0), WAIT_OBJECT_0);
  void *p1, *p2;
  DWORD n1, n2;
  // DSCBLOCK_ENTIREBUFFER locks the whole buffer whatever offset and size are passed.
  ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSCBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(std::memcmp(p1, data.data(), 8), 0);  // the 4 bytes after the end were dropped
  buffer->Unlock(p1, n1, p2, n2);
  CloseHandle(stopEvent);
}

TEST_F(FakeCapture, FormatAndCapsReadBack) {
  MakeBuffer(32768);
  WAVEFORMATEX f{};
  DWORD written = 0;
  ASSERT_EQ(buffer->GetFormat(&f, sizeof(f), &written), DS_OK);
  // 18 bytes is the full WAVEFORMATEX, cbSize included.
  EXPECT_EQ(written, 18u);
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  EXPECT_EQ(f.nBlockAlign, 2);
  // The backend received the same format that the buffer reports.
  EXPECT_EQ(fake->GetLastFormat().wBitsPerSample, 16);
  DSCBCAPS caps{sizeof(DSCBCAPS), 0, 0, 0};
  ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwBufferBytes, 32768u);
  DSCCAPS dcaps{sizeof(DSCCAPS), 0, 0, 0};
  ASSERT_EQ(capture->GetCaps(&dcaps), DS_OK);
  // WAVE_FORMAT_4M16 is 44.1 kHz mono 16-bit, the format MakeBuffer uses.
  EXPECT_TRUE(dcaps.dwFormats & WAVE_FORMAT_4M16);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(buffer->QueryInterface(IID_IDirectSoundCapture, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
}

// SDL's dummy driver: one default capture device delivering silence in real time.
TEST(SdlCapture, DummyDriverCapturesAndNotifies) {
  // The last argument 0 keeps any driver already set in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // A null backend puts the layer back on SDL.
  DSoundSetCaptureBackend(nullptr);
  Listed l;
  ASSERT_EQ(DirectSoundCaptureEnumerateA(&Collect, &l), DS_OK);
  if (l.names.empty()) GTEST_SKIP() << "SDL has no capture device under this driver";
  EXPECT_EQ(l.guids[0], nullptr);

  IDirectSoundCapture* capture = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(l.guids.back(), &capture, nullptr), DS_OK);
  WAVEFORMATEX f = Pcm(44100, 1, 16);
  DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, 32768, 0, &f};
  IDirectSoundCaptureBuffer* buffer = nullptr;
  ASSERT_EQ(capture->CreateCaptureBuffer(&desc, &buffer, nullptr), DS_OK);
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), S_OK);
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // The event fires once 2048 bytes have been captured, 1024 mono 16-bit samples, about 23 ms at
  // 44100 Hz; the wait is bounded by the hang guard.
  DSBPOSITIONNOTIFY pos{2047, e};
  ASSERT_EQ(notify->SetNotificationPositions(1, &pos), DS_OK);
  ASSERT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
  EXPECT_EQ(WaitForSingleObject(e, static_cast<DWORD>(velmTestTime(kHangGuard).count())), WAIT_OBJECT_0);
  DWORD cap = 0;
  buffer->GetCurrentPosition(&cap, nullptr);
  EXPECT_GT(cap, 0u);
  EXPECT_EQ(buffer->Stop(), DS_OK);
  notify->Release();
  buffer->Release();
  capture->Release();
  CloseHandle(e);
}

}  // namespace
