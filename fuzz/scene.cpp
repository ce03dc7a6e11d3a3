// Scene files: a file that loads must store bytes that load again and store the same, since the
// program saves the bank back over the file it came from.
#include <cstdint>
#include <vector>

#include "SceneFile.h"
#include "archive_bytes.h"
#include "fuzz_support.h"

namespace {

std::vector<BYTE> Store(SceneFile::Slots& slots) {
  return fuzz::StoredBytes([&](CArchive& ar) { SceneFile::Store(ar, slots); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadArchive ar(std::vector<BYTE>(data, data + size));
  SceneFile::Slots slots;
  std::vector<BYTE> transfer;
  if (!SceneFile::Load(*ar, slots, transfer)) return 0;
  const std::vector<BYTE> stored = Store(slots);
  fuzz::LoadArchive reload(stored);
  SceneFile::Slots reloaded;
  FUZZ_CHECK(SceneFile::Load(*reload, reloaded, transfer));
  FUZZ_CHECK((*reload).GetBytesLeft() == 0);
  FUZZ_CHECK(Store(reloaded) == stored);
  return 0;
}
