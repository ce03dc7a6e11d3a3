// Take files, read as the program reads them: the take, then the scene bank and the media set
// when its flags say they follow. A take that loads must store bytes that load again and store
// the same, since the program saves takes back.
#include <cstdint>
#include <vector>

#include "MediaSet.h"
#include "SceneFile.h"
#include "TakeData.h"
#include "archive_bytes.h"
#include "fuzz_support.h"

namespace {

std::vector<BYTE> Store(TakeData& take) {
  return fuzz::StoredBytes([&](CArchive& ar) { take.Serialize(ar); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadArchive ar(std::vector<BYTE>(data, data + size));
  TakeData take;
  if (!take.Serialize(*ar)) return 0;

  const std::vector<BYTE> stored = Store(take);
  {
    fuzz::LoadArchive reload(stored);
    TakeData reloaded;
    FUZZ_CHECK(reloaded.Serialize(*reload));
    FUZZ_CHECK((*reload).GetBytesLeft() == 0);
    FUZZ_CHECK(reloaded.GetEventCount() == take.GetEventCount());
    FUZZ_CHECK(Store(reloaded) == stored);
  }

  if (take.GetFlags() & TakeData::kWithScenes) {
    SceneFile::Slots slots;
    std::vector<BYTE> transfer;
    if (!SceneFile::Load(*ar, slots, transfer)) return 0;
  }
  if (take.GetFlags() & TakeData::kWithMedia) {
    MediaSet media;
    media.Serialize(*ar);
  }
  return 0;
}
