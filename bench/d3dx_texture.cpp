// links: velmora_d3dx velmora_gdi
// Loading a texture file is done on the render thread when media are restored after a device
// reset: decoding, the mip chain and DXT blocks of a 512 x 512 picture; and one label drawn by
// GDI text, as the text layers redraw their labels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "d3dx/image_core.h"
#include "win/gdi/gdi.h"

namespace {

// Each pixel is opaque, with red from the low byte of x, green from the low byte of y and blue
// from the low byte of x XOR y. For example, pixel (3, 5) gives 0xFF030506, since 3 ^ 5 = 6. The
// pattern repeats every 256 pixels, so a 512-wide picture holds it twice.
d3dx::Image Gradient(std::uint32_t w, std::uint32_t h) {
  d3dx::Image img(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) img.at(x, y) = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
  return img;
}

void BM_DecodeBmp24(benchmark::State& state) {
  // The file is encoded once, outside the loop, so only decoding is timed.
  const std::vector<std::uint8_t> file = d3dx::EncodeBmp(Gradient(512, 512), false);
  for (auto _ : state) {
    // A new ImageFile in each iteration means every decode starts from an empty target.
    d3dx::ImageFile f;
    benchmark::DoNotOptimize(d3dx::DecodeImage(file.data(), file.size(), f));
  }
}
BENCHMARK(BM_DecodeBmp24);

void BM_MipChainBox(benchmark::State& state) {
  const d3dx::Image top = Gradient(512, 512);
  for (auto _ : state) {
    // Because level is copied from top, each iteration rebuilds the whole chain from 512 x 512,
    // stopping only when both sides reach 1.
    d3dx::Image level = top;
    while (level.width > 1 || level.height > 1) level = d3dx::NextMipLevel(level, d3dx::kFilterBox);
    benchmark::DoNotOptimize(level.argb.data());
  }
}
BENCHMARK(BM_MipChainBox);

void BM_DxtRoundTrip(benchmark::State& state) {
  const d3dx::Image img = Gradient(512, 512);
  // A 512 x 512 surface is 128 x 128 blocks of 4 x 4 pixels, and each DXT5 block is 16 bytes:
  // 262144 bytes in all, with a pitch of 2048 bytes per row of blocks.
  std::vector<std::uint8_t> blocks(128 * 128 * 16);
  d3dx::Image back(512, 512);
  for (auto _ : state) {
    d3dx::EncodeDxtSurface(D3DFMT_DXT5, img, blocks.data(), 128 * 16);
    d3dx::DecodeDxtSurface(D3DFMT_DXT5, blocks.data(), 128 * 16, back);
    benchmark::DoNotOptimize(back.argb.data());
  }
}
BENCHMARK(BM_DxtRoundTrip);

void BM_GdiLabel(benchmark::State& state) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 256;
  // A negative height makes a top-down DIB of 256 x 32 pixels.
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HFONT font = CreateFontA(24, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, VARIABLE_PITCH, "MS UI Gothic");
  // The previous bitmap and font are kept so they can be selected back before their replacements
  // are deleted.
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const char* text = "Velmora レイヤー 128";
  for (auto _ : state) {
    SIZE size{};
    // Each iteration measures and then draws the same label at (8, 0) into the DIB's pixels.
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    TextOutA(dc, 8, 0, text, int(std::strlen(text)));
    benchmark::DoNotOptimize(bits);
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_GdiLabel);

}  // namespace
