// DIB pictures (.bmp files of the splash, the skin and the picture folders), loaded and drawn.
#include <cstdint>

#include "DIBImage.h"
#include "DIBSurface.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".bmp");
  const char* path = file.Write(data, size);
  CDIBImage image;
  if (!image.LoadFromFile(path)) return 0;
  uint32_t pixels[16 * 16] = {};
  DIBSurface target;
  target.bits = reinterpret_cast<BYTE*>(pixels);
  target.width = 16;
  target.height = -16;
  target.pitch = 16 * 4;
  target.bitCount = 32;
  image.StretchDraw(&target, 0, 0, 16, 16);
  image.Draw(&target, -3, 5);
  return 0;
}
