// Build-time tool: writes the mixer's scan-line mask, an 8-bit bitmap of 1 x 256 pixels whose
// rows alternate between grey (142, 142, 142), from the top row, and white.
// Usage: ScanLineBitmap <out.bmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.bmp>\n", argv[0]);
    return 2;
  }
  constexpr std::uint32_t kWidth = 1, kHeight = 256, kColors = 2, kRowBytes = 4;
  constexpr std::uint32_t kPixelOffset = 14 + 40 + kColors * 4;
  std::vector<std::uint8_t> bmp;
  bmp.push_back('B');
  bmp.push_back('M');
  Put32(bmp, kPixelOffset + kRowBytes * kHeight);
  Put32(bmp, 0);
  Put32(bmp, kPixelOffset);
  Put32(bmp, 40);
  Put32(bmp, kWidth);
  Put32(bmp, kHeight);  // bottom-up
  Put16(bmp, 1);
  Put16(bmp, 8);
  Put32(bmp, 0);  // BI_RGB
  Put32(bmp, kRowBytes * kHeight);
  Put32(bmp, 2835);
  Put32(bmp, 2835);
  Put32(bmp, kColors);
  Put32(bmp, kColors);
  for (std::uint8_t level : {142, 255}) {  // index 0 grey, index 1 white (B, G, R, 0)
    for (int i = 0; i < 3; ++i) bmp.push_back(level);
    bmp.push_back(0);
  }
  for (std::uint32_t row = 0; row < kHeight; ++row) {
    const std::uint32_t top = kHeight - 1 - row;
    bmp.push_back(top % 2 == 0 ? 0 : 1);
    for (std::uint32_t pad = 1; pad < kRowBytes; ++pad) bmp.push_back(0);
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  return out ? 0 : 1;
}
