// WAVE sound tracks: the chunk walk and the sample reads.
#include <cstdint>
#include <vector>

#include "QelWaveFile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".wav");
  const char* path = file.Write(data, size);
  CQelWaveFile wave;
  if (wave.Open(path) == S_OK) {
    std::vector<BYTE> buffer(4096);
    DWORD total = 0;
    // Capped at 1024 reads so a reader that never reports the end still stops; a failed or empty
    // read ends the loop.
    for (int i = 0; i < 1024; ++i) {
      DWORD read = 0;
      if (wave.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &read) != S_OK || read == 0) break;
      FUZZ_CHECK(read <= buffer.size());
      total += read;
    }
    // The samples read together cannot exceed the bytes the input file holds.
    FUZZ_CHECK(total <= size);
  }
  wave.Close();
  return 0;
}
