// SWF movies played by the Flash layer: loaded, then a few frames painted into a small canvas.
#include <cstdint>
#include <vector>

#include "swf/ShockwaveFlash.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".swf");
  const char* path = file.Write(data, size);
  CShockwaveFlash player;
  player.SetMovie(path);
  const LONG frames = player.GetTotalFrames();
  if (frames <= 0) return 0;
  constexpr LONG kSize = 32;
  std::vector<uint32_t> pixels(kSize * kSize);
  for (int i = 0; i < 3 && i < frames; ++i) {
    player.Paint(pixels.data(), kSize, kSize, kSize * 4, 32);
    player.Forward();
  }
  return 0;
}
