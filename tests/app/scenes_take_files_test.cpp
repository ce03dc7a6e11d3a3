// The scene file and the take file as bytes: what is written, what loads back, and files that
// end early or state lengths they do not hold being refused. Also the take's clock (which events
// play when, the loop), the WAVE-folder track rule and the view arcball's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DIBImage.h"
#include "SceneBank.h"
#include "TakeData.h"
#include "app_fixture.h"
#include "mfc/cmemfile.h"
#include "velmArcBall.h"

namespace apptest {
namespace {

using Bytes = std::vector<BYTE>;

// Stores through an archive into memory and returns the bytes.
Bytes StoreBytes(const std::function<void(CArchive&)>& store) {
  // Closing the archive inside the inner scope flushes what it buffered into the memory file, so
  // the bytes are copied out only after Close; copying them earlier could miss the tail.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    store(ar);
    ar.Close();
  }
  return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Loads through an archive over exactly these bytes.
bool LoadBytes(Bytes bytes, const std::function<bool(CArchive&)>& load) {
  // The memory file wraps the by-value copy, which lives for the whole load. An empty vector gives
  // a null buffer of length 0, which is how the cut-at-0 cases reach the loader.
  CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  return load(ar);
}

// Writes four bytes of the int in host byte order at the offset, to plant false lengths; at + 4
// must stay within the vector.
void PutInt(Bytes& bytes, std::size_t at, int value) { std::memcpy(bytes.data() + at, &value, 4); }

// Both files begin with a 36-character signature text with no length before it; the vector must
// hold at least 36 bytes.
std::string Signature(const Bytes& bytes) { return std::string(bytes.begin(), bytes.begin() + 36); }

// A 64 x 64, 16-bit thumbnail like the program's grabs, filled with a pattern.
void MakeThumbnail(CDIBImage& image, BYTE seed) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = 64;
  header.biHeight = 64;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biSizeImage = 8192;
  Bytes pixels(8192);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7 + seed);
  image.CreateFromHeader(&header, pixels.data());
}

// Writes the snapshot text into the slot's memory file and fills its thumbnail from the seed.
void PutSnapshot(SceneBank& bank, int slot, const std::string& snapshot, BYTE seed) {
  CMemFile* file = bank.GetSlot(slot).GetFile(true);
  file->Write(snapshot.data(), static_cast<UINT>(snapshot.size()));
  MakeThumbnail(*bank.GetSlot(slot).GetThumbnail(true), seed);
}

// The length comes from GetLength, so snapshots holding zero bytes come back whole.
std::string SnapshotOf(SceneBank& bank, int slot) {
  CMemFile* file = bank.GetSlot(slot).GetFile(false);
  return std::string(reinterpret_cast<const char*>(file->GetData()), file->GetLength());
}

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQtApplication(); }
};

// Thirty-six signature bytes plus one 255 marker for each of the 36 slots make the 72 bytes.
TEST_F(SceneFileTest, EmptyBankIsTheSignatureAnd36EmptyMarkers) {
  SceneBank bank;
  const Bytes bytes = StoreBytes([&](CArchive& ar) { bank.Serialize(ar); });
  ASSERT_EQ(72u, bytes.size());
  EXPECT_EQ("8BD20334-2D0C-4ad8-A525-8C656EB78776", Signature(bytes));
  for (std::size_t i = 36; i < 72; ++i) EXPECT_EQ(255, bytes[i]) << i;
  SceneBank loaded;
  EXPECT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { return loaded.Serialize(ar); }));
  for (int slot = 0; slot < SceneBank::kSlots; ++slot) EXPECT_FALSE(loaded.IsUsed(slot));
}

// A used slot is its index byte, a 4-byte length, the snapshot bytes, then 44 bytes that begin
// with the BITMAPINFOHEADER, then the 8192 pixel bytes.
TEST_F(SceneFileTest, UsedSlotsAreStoredAsIndexLengthSnapshotHeaderAndPixels) {
  SceneBank bank;
  PutSnapshot(bank, 0, "first scene", 1);
  PutSnapshot(bank, 13, std::string(3000, 'q'), 2);
  PutSnapshot(bank, 13, "replaced", 3);  // a store into a used slot replaces it
  PutSnapshot(bank, 35, std::string(1, '\0'), 4);
  const Bytes bytes = StoreBytes([&](CArchive& ar) { bank.Serialize(ar); });

  // Records start right after the signature.
  std::size_t at = 36;
  const auto expectUsed = [&](int slot, const std::string& snapshot) {
    ASSERT_EQ(slot, bytes[at]);
    int length = 0;
    std::memcpy(&length, &bytes[at + 1], 4);
    ASSERT_EQ(static_cast<int>(snapshot.size()), length);
    EXPECT_EQ(snapshot, std::string(bytes.begin() + static_cast<long>(at) + 5,
                                     bytes.begin() + static_cast<long>(at) + 5 + length));
    // For slot 0, "first scene" is 11 bytes: index at 36, length at 37, text to 51, header at 52,
    // and the next slot at 52 + 44 + 8192 = 8288.
    at += 5 + static_cast<std::size_t>(length);
    BITMAPINFOHEADER header;
    std::memcpy(&header, &bytes[at], sizeof(header));
    EXPECT_EQ(64, header.biWidth);
    EXPECT_EQ(16, header.biBitCount);
    EXPECT_EQ(8192u, header.biSizeImage);
    at += 44 + 8192;
  };
  // Slots are written in order 0 to 35, each as a record or a single 255 marker.
  for (int slot = 0; slot < SceneBank::kSlots; ++slot) {
    if (slot == 0) expectUsed(0, "first scene");
    else if (slot == 13) expectUsed(13, "replaced");
    else if (slot == 35) expectUsed(35, std::string(1, '\0'));
    else EXPECT_EQ(255, bytes[at++]) << slot;
  }
  // Ending exactly at the file's size shows nothing trails the last slot.
  EXPECT_EQ(bytes.size(), at);

  SceneBank loaded;
  ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { return loaded.Serialize(ar); }));
  EXPECT_EQ("replaced", SnapshotOf(loaded, 13));
  EXPECT_EQ("first scene", SnapshotOf(loaded, 0));
  const CDIBImage* thumbnail = loaded.GetSlot(13).GetThumbnail(false);
  ASSERT_NE(nullptr, thumbnail);
  EXPECT_EQ(0, std::memcmp(thumbnail->GetBits(), bank.GetSlot(13).GetThumbnail(false)->GetBits(), 8192));
  // Storing a loaded bank must give the same bytes.
  EXPECT_EQ(bytes, StoreBytes([&](CArchive& ar) { loaded.Serialize(ar); })) << "a loaded bank stores the same bytes";
}

// The caption is F followed by slot % 12 + 1: slot 13 gives 13 % 12 + 1 = 2, so F2, and slot 35
// gives F12.
TEST_F(SceneFileTest, CaptionsNameTheFunctionKeyOfTheColumn) {
  EXPECT_STREQ("F1", SceneBank::GetCaption(0).str().c_str());
  EXPECT_STREQ("F12", SceneBank::GetCaption(11).str().c_str());
  EXPECT_STREQ("F2", SceneBank::GetCaption(13).str().c_str());
  EXPECT_STREQ("F12", SceneBank::GetCaption(35).str().c_str());
}

// Every prefix shorter than the whole file, down to 0 bytes, must be refused.
TEST_F(SceneFileTest, RefusesFilesCutAnywhereAndLengthsTheyDoNotHold) {
  SceneBank bank;
  PutSnapshot(bank, 1, "scene one", 5);
  const Bytes good = StoreBytes([&](CArchive& ar) { bank.Serialize(ar); });
  for (std::size_t size = 0; size < good.size(); ++size) {
    SceneBank loaded;
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
    EXPECT_FALSE(LoadBytes(cut, [&](CArchive& ar) { return loaded.Serialize(ar); })) << "cut at " << size;
  }
  // Slot 1's record starts after the signature and slot 0's empty marker.
  const std::size_t record = 37, header = record + 5 + 9;
  // biSizeImage lies 20 bytes into the header, so at 71.
  const std::size_t sizeImage = header + offsetof(BITMAPINFOHEADER, biSizeImage);
  struct Lie {
    const char* what;
    std::function<void(Bytes&)> apply;
  };
  // Each lie is applied alone to a fresh copy of the good bytes; 100 is below the 8192 bytes a 64
  // x 64 16-bit picture needs.
  const Lie lies[] = {
      {"slot length beyond the file", [&](Bytes& b) { PutInt(b, record + 1, 0x7FFFFFF0); }},
      {"negative slot length", [&](Bytes& b) { PutInt(b, record + 1, -5); }},
      {"pixel size beyond the file", [&](Bytes& b) { PutInt(b, sizeImage, 0x7FFFFFF0); }},
      {"pixel size 0", [&](Bytes& b) { PutInt(b, sizeImage, 0); }},
      {"pixel size below the picture's", [&](Bytes& b) { PutInt(b, sizeImage, 100); }},
      {"a huge picture", [&](Bytes& b) { PutInt(b, header + offsetof(BITMAPINFOHEADER, biWidth), 30000); }},
      {"slot marker of another slot", [&](Bytes& b) { b[record] = 7; }},
      {"wrong signature", [&](Bytes& b) { b[3] = 'x'; }},
  };
  // A fresh bank per lie keeps one refused load from affecting the next.
  for (const Lie& lie : lies) {
    Bytes bytes = good;
    lie.apply(bytes);
    SceneBank loaded;
    EXPECT_FALSE(LoadBytes(bytes, [&](CArchive& ar) { return loaded.Serialize(ar); })) << lie.what;
  }
}

// ---------------------------------------------------------------------------------------------

void FillTake(TakeData& take) {
  // Times are stored in hundredths since this start, truncated: the events at 10, 10.254, 11,
  // 12.5, 13 and 14 s become 0, 25, 100, 250, 300 and 400.
  take.BeginRecording(10.0);
  take.SetTempo(133);
  CMemFile* engine = take.AddEngineEvent(10.0);
  engine->Write("engine", 6);
  take.AddSceneEvent(10.254, 13);
  take.AddValueEvent(11.0, 1, "SoftBlur", "輝度", 2)->Write("value", 5);
  take.AddLayerEvent(12.5, 0, "GWheel")->Write("layer", 5);
  // The 268-byte body is the size of a saved view arcball state.
  take.AddArcballEvent(13.0)->Write(std::string(268, 'a').data(), 268);
  take.AddEndMarker(14.0);
}

TEST(TakeFile, StoresEveryEventKindAndTheSoundReference) {
  TakeData take;
  FillTake(take);
  // Five events plus the end marker.
  ASSERT_EQ(6, take.GetEventCount());
  EXPECT_EQ(25, take.GetEvent(1)->m_iTime) << "hundredths since the start, truncated";
  EXPECT_EQ(400, take.GetLength());
  // Both sound bits together make the flags byte 0x0C checked below.
  take.SetFlags(TakeData::kSoundFile | TakeData::kSoundFolder);
  take.SetSoundReference("/music/a.wav");
  take.SetTrack(4);
  const Bytes bytes = StoreBytes([&](CArchive& ar) { take.Serialize(ar); });
  EXPECT_EQ("73E329EB-4AA3-48fb-91E8-394ADA0066B4", Signature(bytes));
  EXPECT_EQ(0x0C, bytes[36]);
  // With both sound bits only the path follows: length byte 12, the text, then the tempo.
  EXPECT_EQ(12, bytes[37]);
  int tempo = 0, count = 0;
  std::memcpy(&tempo, &bytes[50], 4);
  std::memcpy(&count, &bytes[54], 4);
  EXPECT_EQ(133, tempo);
  EXPECT_EQ(6, count);
  // First event: time 0, type 1, body length 6, "engine"; then time 25, type 0, slot 13.
  const Bytes first(bytes.begin() + 58, bytes.begin() + 58 + 24);
  // The engine event takes 4 + 1 + 4 + 6 = 15 bytes; the scene event after it is time 25, type 0,
  // slot 13, and the last three bytes begin the next event's time, 100.
  const Bytes expected = {0, 0, 0, 0, 1, 6, 0, 0, 0, 'e', 'n', 'g', 'i', 'n', 'e', 25, 0, 0, 0, 0, 13, 100, 0, 0};
  EXPECT_EQ(expected, first);

  TakeData loaded;
  // Set before the load so the test can show that loading leaves the loop state alone.
  loaded.SetLoop(true);
  ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { return loaded.Serialize(ar); }));
  EXPECT_EQ(bytes, StoreBytes([&](CArchive& ar) { loaded.Serialize(ar); }));
  EXPECT_EQ(133, loaded.GetTempo());
  EXPECT_TRUE(loaded.IsLoop()) << "the loop button's state is not the file's";
  const TakeEvent* value = loaded.GetEvent(2);
  EXPECT_EQ(TakeEvent::kValue, value->m_byType);
  EXPECT_EQ(1, value->m_byMixer);
  EXPECT_STREQ("SoftBlur", value->m_strLayer.str().c_str());
  EXPECT_STREQ("輝度", value->m_strGroup.str().c_str());
  EXPECT_EQ(2, value->m_byIndex);
  EXPECT_EQ(268u, loaded.GetEvent(4)->m_pBody->GetLength());
  CString text;
  int track = -1;
  // With both bits the source is the file path, reported as 1.
  EXPECT_EQ(1, loaded.GetSoundSource(text, track));
  EXPECT_STREQ("/music/a.wav", loaded.GetSoundFilePath().str().c_str());

  // With only the folder bit the track is stored too, so the second load into the same object
  // gives source 2 and track 4.
  take.SetFlags(TakeData::kSoundFolder);
  const Bytes folder = StoreBytes([&](CArchive& ar) { take.Serialize(ar); });
  ASSERT_TRUE(LoadBytes(folder, [&](CArchive& ar) { return loaded.Serialize(ar); }));
  EXPECT_EQ(2, loaded.GetSoundSource(text, track));
  EXPECT_EQ(4, track);
}

TEST(TakeFile, RefusesFilesCutAnywhereAndLengthsTheyDoNotHold) {
  TakeData take;
  FillTake(take);
  const Bytes good = StoreBytes([&](CArchive& ar) { take.Serialize(ar); });
  // Every prefix must be refused, as for the scene file.
  for (std::size_t size = 0; size < good.size(); ++size) {
    TakeData loaded;
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
    EXPECT_FALSE(LoadBytes(cut, [&](CArchive& ar) { return loaded.Serialize(ar); })) << "cut at " << size;
  }
  // With flags 0: the tempo at 37, the count at 41, the first event at 45 (its body length at
  // 50, its body of 6), the scene event at 60, the value event at 66 (its layer name at 72).
  const std::size_t count = 41, firstBody = 50, valueLayer = 72;
  struct Lie {
    const char* what;
    std::function<void(Bytes&)> apply;
  };
  const Lie lies[] = {
      {"event count beyond the file", [&](Bytes& b) { PutInt(b, count, 0x7FFFFFFF); }},
      {"negative event count", [&](Bytes& b) { PutInt(b, count, -1); }},
      {"one event more than stored", [&](Bytes& b) { PutInt(b, count, 7); }},
      {"body length beyond the file", [&](Bytes& b) { PutInt(b, firstBody, 0x7FFFFFF0); }},
      {"negative body length", [&](Bytes& b) { PutInt(b, firstBody, -1); }},
      {"string length beyond the file", [&](Bytes& b) { b[valueLayer] = 0xFF; }},
  };
  // The view-rotation event's type byte: 4, then its body length 268 and the body.
  const Bytes rotation = {4, 12, 1, 0, 0, 'a', 'a'};
  const auto found = std::search(good.begin(), good.end(), rotation.begin(), rotation.end());
  ASSERT_NE(good.end(), found);
  const std::size_t rotationType = static_cast<std::size_t>(found - good.begin());
  const Lie unknown[] = {
      // Read on, the body would be taken for events with times of 1.6e9 ("aaaa").
      {"a type the program does not write, with a body behind it", [&](Bytes& b) { b[rotationType] = 5; }},
      {"a type the program does not write, without a body", [&](Bytes& b) { b[rotationType] = 254; }},
  };
  // Unknown type bytes must be refused, not skipped or read on.
  for (const Lie& lie : unknown) {
    Bytes bytes = good;
    lie.apply(bytes);
    TakeData loaded;
    EXPECT_FALSE(LoadBytes(bytes, [&](CArchive& ar) { return loaded.Serialize(ar); })) << lie.what;
  }
  // Checks the offset sum: "SoftBlur" has 8 characters, so a layout shift would make the 0xFF lie
  // hit another byte.
  ASSERT_EQ(8, good[valueLayer]) << "the layer name's length byte";
  for (const Lie& lie : lies) {
    Bytes bytes = good;
    lie.apply(bytes);
    TakeData loaded;
    EXPECT_FALSE(LoadBytes(bytes, [&](CArchive& ar) { return loaded.Serialize(ar); })) << lie.what;
  }
}

TEST(TakeClock, PlaysEventsBelowTheCurrentTimeAndLoopsAtTheEndMarker) {
  TakeData take;
  take.BeginRecording(100.0);
  take.AddSceneEvent(100.5, 99);  // a slot the bank does not have: nothing to recall
  take.AddEndMarker(101.0);
  // 100.5 - 100.0 is 0.5 s, so 50 hundredths; the end marker at 101 s gives a length of 100.
  ASSERT_EQ(50, take.GetEvent(0)->m_iTime);

  // Play takes the current time and whether the take is being exported, and returns whether
  // playback goes on.
  take.BeginPlayback(1000.0);
  EXPECT_TRUE(take.Play(1000.5, false)) << "an event stamped at the current time waits";
  EXPECT_TRUE(take.IsPlaying());
  // At 1000.51 s the elapsed 51 hundredths is past the event's 50, so it plays; at 1001.05 s, 105
  // is past the end marker's 100.
  EXPECT_TRUE(take.Play(1000.51, false));
  EXPECT_FALSE(take.Play(1001.05, false)) << "the end marker ends the take without loop";

  take.SetLoop(true);
  take.BeginPlayback(2000.0);
  EXPECT_FALSE(take.Play(2001.05, true)) << "an export ends at the end marker even with loop";
  take.BeginPlayback(2000.0);
  // With loop the start time moves to the time the end marker was passed, so later times count
  // from 2001.05.
  EXPECT_TRUE(take.Play(2001.05, false)) << "with loop the take starts again";
  EXPECT_DOUBLE_EQ(2001.05, take.GetStartTime());
  EXPECT_TRUE(take.Play(2001.06, false));

  take.BeginPlayback(0.0);
  // 6000 s after the start is 600000 hundredths, past 599999.
  EXPECT_FALSE(take.Play(6000.0, false)) << "nothing plays beyond 5999.99 s";
  // A take with no events has nothing to play and a length of 0.
  TakeData empty;
  empty.BeginPlayback(0.0);
  EXPECT_FALSE(empty.Play(1.0, false));
  EXPECT_EQ(0, empty.GetLength());
}

TEST(TakeClock, StampsLongShowsInHundredthsWithoutLosingPrecision) {
  // Ten hours into the program a float would only hold steps of about 4 ms.
  TakeData take;
  take.BeginRecording(36000.0);
  take.AddEndMarker(36000.0 + 12.345678);
  // 12.345678 s gives 1234.5678 hundredths, truncated to 1234; doubles keep that precision at
  // 36000 s.
  EXPECT_EQ(1234, take.GetLength());
}

TEST(TakeSound, FolderTrackPicksTheWaveFileInByteOrderOfThePaths) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the X characters in the array in place and returns it.
  char pattern[] = "/tmp/velmora_wav_XXXXXX";
  const fs::path root = mkdtemp(pattern);
  // c.txt does not end in .wav and the 0.wav folder is not a file, so neither counts; B2.WAV shows
  // the extension is matched without regard to case.
  for (const char* name : {"b.wav", "B2.WAV", "a.wav", "c.txt", "_z.wav"}) std::ofstream(root / name) << "x";
  fs::create_directory(root / "0.wav");  // a folder, not a track
  TakeData take;
  take.SetFlags(TakeData::kSoundFolder);
  take.SetSoundReference(root.string().c_str());
  // Byte order of the full paths: "B2.WAV" < "_z.wav" < "a.wav" < "b.wav".
  const char* expected[] = {"B2.WAV", "_z.wav", "a.wav", "b.wav", ""};
  for (int track = 0; track < 5; ++track) {
    take.SetTrack(track);
    const std::string path = take.GetSoundFilePath().str();
    // Track 4 is past the four wave files, so the path is empty.
    EXPECT_EQ(*expected[track] ? (root / expected[track]).string() : std::string(), path) << "track " << track;
  }
  take.SetFlags(0);
  // With no sound bits there is no path, even though a folder is still set.
  EXPECT_TRUE(take.GetSoundFilePath().IsEmpty());
  fs::remove_all(root);
}

// MAKELONG packs x into the low word and y into the high word, as mouse messages carry them.
LPARAM Point(int x, int y) { return static_cast<LPARAM>(MAKELONG(x, y)); }

TEST(ViewArcBall, StateIs268BytesAndLoadsBackExactly) {
  velmArcBall ball;
  ball.SetWindow(640, 480, 1.0f);
  // Left and right drags change the state, so the saved bytes differ from a fresh ball's.
  ball.HandleMouseMessages(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, Point(320, 240));
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_LBUTTON, Point(400, 200));
  ball.HandleMouseMessages(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, Point(100, 100));
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_RBUTTON, Point(140, 90));
  CMemFile saved;
  ball.SaveState(saved);
  ASSERT_EQ(268u, saved.GetLength());
  float lastX = 0;
  std::memcpy(&lastX, saved.GetData(), 4);
  // The saved state begins with m_fLastScreenX.
  EXPECT_FLOAT_EQ(ball.m_fLastScreenX, lastX);

  velmArcBall other;
  saved.SeekToBegin();
  other.LoadState(saved);
  CMemFile again;
  other.SaveState(again);
  // Loading into a second ball and saving again must give the same 268 bytes.
  EXPECT_EQ(0, std::memcmp(saved.GetData(), again.GetData(), 268));
  // 64 bytes are the 16 floats of a 4 x 4 matrix.
  EXPECT_EQ(0, std::memcmp(ball.GetTranslationMatrix(), other.GetTranslationMatrix(), 64));

  CMemFile shortBody;
  shortBody.Write("abc", 3);
  shortBody.SeekToBegin();
  // Three bytes are fewer than the 268 a state needs, so the rotation loaded before must stay
  // equal to ball's.
  other.LoadState(shortBody);  // changes nothing
  EXPECT_EQ(0, std::memcmp(ball.GetRotationMatrix(), other.GetRotationMatrix(), 64));
}

}  // namespace
}  // namespace apptest
