// links: velmora_d3dx velmora_d3d8 png jpeg
// Loading an 8192 x 8192 PNG and JPEG file as a texture, as the texture manager loads pictures
// (D3DXCreateTextureFromFileExA, managed pool, one level): the time, and the peak of resident
// memory above what the process held before the load ("peak_MB"), which shows every whole copy
// of the picture the loader makes on the way. Run headless with LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include "d3d8/d3d8.h"
#include "d3dx/texture.h"
#include "headless_device.h"
#include "resident_memory.h"

namespace {

using velmora_support::StatusKb;

constexpr std::uint32_t kSide = 8192;

// A picture with detail everywhere, so that neither file compresses to almost nothing.
void PictureRow(std::uint32_t y, std::vector<std::uint8_t>& rgb) {
  rgb.resize(std::size_t(kSide) * 3);
  std::uint32_t noise = y * 2654435761u;
  for (std::uint32_t x = 0; x < kSide; ++x) {
    noise = noise * 1664525u + 1013904223u;
    rgb[x * 3 + 0] = std::uint8_t((x >> 5) + (noise >> 29));
    rgb[x * 3 + 1] = std::uint8_t((y >> 5) + (noise >> 27 & 3));
    rgb[x * 3 + 2] = std::uint8_t(((x ^ y) >> 4));
  }
}

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/velmora_bench_" + std::to_string(::getpid()) + "_" + name;
}

bool WritePng(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> row;
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_compression_level(png, 1);  // the file's making is not what is measured
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < kSide; ++y) {
      PictureRow(y, row);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

bool WriteJpeg(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = kSide;
  c.image_height = kSide;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row;
  while (c.next_scanline < kSide) {
    PictureRow(c.next_scanline, row);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

// The high-water mark of resident memory starts again from what is resident now.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

struct Device : testsupport::HeadlessDevice {
  explicit Device(benchmark::State& state) {
    if (const char* why = WhyNot(CreateDevice(64, 64, false))) state.SkipWithError(why);
  }
};

void LoadTexture(benchmark::State& state, const char* name, bool (*write)(const std::string&)) {
  Device d(state);
  if (!d.device) return;
  const std::string path = TempPath(name);
  if (!write(path)) {
    state.SkipWithError("cannot write the picture file");
    return;
  }
  double peakMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool reset = ResetPeak();
    const long before = StatusKb("VmRSS");
    state.ResumeTiming();
    IDirect3DTexture8* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileExA(d.device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                    D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                    nullptr, nullptr, &texture);
    state.PauseTiming();
    const long peak = StatusKb("VmHWM");
    if (FAILED(hr) || !texture) {
      state.SkipWithError("the picture did not load");
      break;
    }
    if (!reset || before < 0 || peak < 0) {
      state.SkipWithError("no resident memory figures from /proc/self");
      texture->Release();
      break;
    }
    peakMb += double(peak - before) / 1024.0;
    texture->Release();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = benchmark::Counter(peakMb, benchmark::Counter::kAvgIterations);
  std::remove(path.c_str());
}

void BM_TexturePng8192(benchmark::State& state) { LoadTexture(state, "8192.png", WritePng); }
void BM_TextureJpeg8192(benchmark::State& state) { LoadTexture(state, "8192.jpg", WriteJpeg); }
BENCHMARK(BM_TexturePng8192)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextureJpeg8192)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
