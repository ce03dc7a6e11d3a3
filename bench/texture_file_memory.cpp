// links: velmora_d3dx velmora_d3d8 png jpeg
// A large picture file loaded as the texture manager loads textures with mip maps on
// (D3DXCreateTextureFromFileExA: the full chain, managed pool), beside the picture's own decode
// and mip chain alone, in the same run. Each iteration measures, in this order:
//   decode_ms, decode_peak_MB  the file read and decoded, and its chain filtered (the floor);
//   create_ms                  an empty texture of the same size and chain made on the device;
//   load_ms (the time shown), load_peak_MB  the whole load.
// Peaks are the high-water mark of resident memory above what the process held before the step.
// load_per_decode is load_ms / decode_ms; bound_MB is three copies of the picture with its chain
// (the decoded picture, the managed pool's copy, the GL texture), what a load may hold at most.
// Run headless with LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include "d3d8/d3d8.h"
#include "d3dx/image_core.h"
#include "d3dx/texture.h"
#include "d3dx/texture_access.h"
#include "headless_device.h"
#include "resident_memory.h"

namespace {

using velmora_support::StatusKb;

// A picture with detail everywhere, so that neither file compresses to almost nothing.
void PictureRow(std::uint32_t y, std::uint32_t width, std::vector<std::uint8_t>& rgb) {
  rgb.resize(std::size_t(width) * 3);
  std::uint32_t noise = y * 2654435761u;
  for (std::uint32_t x = 0; x < width; ++x) {
    noise = noise * 1664525u + 1013904223u;
    rgb[x * 3 + 0] = std::uint8_t((x >> 5) + (noise >> 29));
    rgb[x * 3 + 1] = std::uint8_t((y >> 5) + (noise >> 27 & 3));
    rgb[x * 3 + 2] = std::uint8_t(((x ^ y) >> 4));
  }
}

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/velmora_bench_" + std::to_string(::getpid()) + "_" + name;
}

bool WritePng(const std::string& path, std::uint32_t width, std::uint32_t height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> row;
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_compression_level(png, 1);  // the file's making is not what is measured
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y) {
      PictureRow(y, width, row);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

bool WriteJpeg(const std::string& path, std::uint32_t width, std::uint32_t height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row;
  while (c.next_scanline < height) {
    PictureRow(c.next_scanline, width, row);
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

// Time and peak of one step; false when /proc gives no figures.
template <class Step>
bool Measure(Step step, double* ms, double* peakMb) {
  const bool reset = ResetPeak();
  const long before = StatusKb("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  step();
  *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long peak = StatusKb("VmHWM");
  *peakMb = double(peak - before) / 1024.0;
  return reset && before >= 0 && peak >= 0;
}

struct Device : testsupport::HeadlessDevice {
  explicit Device(benchmark::State& state) {
    if (const char* why = WhyNot(CreateDevice(64, 64, false))) state.SkipWithError(why);
  }
};

double ChainMb(std::uint32_t width, std::uint32_t height) {
  double bytes = 0;
  for (;;) {
    bytes += double(width) * height * 4;
    if (width == 1 && height == 1) break;
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
  return bytes / (1024.0 * 1024.0);
}

void LoadTexture(benchmark::State& state, const char* name, bool (*write)(const std::string&, std::uint32_t, std::uint32_t),
                 std::uint32_t width, std::uint32_t height) {
  Device d(state);
  if (!d.device) return;
  const std::string path = TempPath(name);
  if (!write(path, width, height)) {
    state.SkipWithError("cannot write the picture file");
    return;
  }
  double loadMs = 0, loadPeak = 0, decodeMs = 0, decodePeak = 0, createMs = 0;
  for (auto _ : state) {
    double ms = 0, peak = 0, unused = 0;
    bool decoded = false;
    bool figures = Measure(
        [&] {
          std::vector<std::uint8_t> bytes;
          d3dx::ImageFile file;
          decoded = d3dx::ReadWholeFile(path, bytes) && SUCCEEDED(d3dx::DecodeImage(bytes.data(), bytes.size(), file));
          if (!decoded) return;
          const UINT levels = d3dx::FullMipCount(file.width, file.height);
          const auto chain = d3dx::BuildMipChain(std::move(file.faces[0][0]), levels, D3DX_FILTER_BOX);
          benchmark::DoNotOptimize(chain.data());
        },
        &ms, &peak);
    decodeMs += ms;
    decodePeak += peak;
    IDirect3DTexture8* texture = nullptr;
    figures = Measure(
                  [&] {
                    d.device->CreateTexture(width, height, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture);
                  },
                  &ms, &unused) &&
              figures;
    createMs += ms;
    SafeRelease(texture);
    HRESULT hr = E_FAIL;
    figures = Measure(
                  [&] {
                    hr = D3DXCreateTextureFromFileExA(d.device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &texture);
                  },
                  &ms, &peak) &&
              figures;
    state.SetIterationTime(ms / 1000.0);
    loadMs += ms;
    loadPeak += peak;
    if (!decoded || FAILED(hr) || !texture) {
      state.SkipWithError("the picture did not load");
      break;
    }
    texture->Release();
    if (!figures) {
      state.SkipWithError("no resident memory figures from /proc/self");
      break;
    }
  }
  const auto avg = benchmark::Counter::kAvgIterations;
  state.counters["load_ms"] = benchmark::Counter(loadMs, avg);
  state.counters["decode_ms"] = benchmark::Counter(decodeMs, avg);
  state.counters["create_ms"] = benchmark::Counter(createMs, avg);
  state.counters["load_per_decode"] = decodeMs > 0 ? loadMs / decodeMs : 0;
  state.counters["load_peak_MB"] = benchmark::Counter(loadPeak, avg);
  state.counters["decode_peak_MB"] = benchmark::Counter(decodePeak, avg);
  state.counters["bound_MB"] = 3 * ChainMb(width, height);
  std::remove(path.c_str());
}

void BM_TextureJpeg8192(benchmark::State& state) { LoadTexture(state, "8192.jpg", WriteJpeg, 8192, 8192); }
void BM_TexturePng8192(benchmark::State& state) { LoadTexture(state, "8192.png", WritePng, 8192, 8192); }
void BM_TexturePng4096(benchmark::State& state) { LoadTexture(state, "4096.png", WritePng, 4096, 4096); }
void BM_TextureJpeg3840x2160(benchmark::State& state) { LoadTexture(state, "3840x2160.jpg", WriteJpeg, 3840, 2160); }
BENCHMARK(BM_TextureJpeg8192)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TexturePng8192)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TexturePng4096)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TextureJpeg3840x2160)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
