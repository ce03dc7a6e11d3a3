// Resampling, mip levels, colour keys and normal maps on ARGB images.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "d3dx/image_core.h"
#include "win/workstop.h"

namespace d3dx {
namespace {

using Texel = std::array<float, 4>;  // b, g, r, a as 0..255

std::vector<Texel> ToTexels(const Image& image) {
  std::vector<Texel> out(image.argb.size());
  for (std::size_t i = 0; i < out.size(); ++i)
    for (int c = 0; c < 4; ++c) out[i][c] = float((image.argb[i] >> (8 * c)) & 0xFF);
  return out;
}

// One axis of a separable resample: `count` lines of `from` texels (stride `step` apart inside a
// line, `lineStep` between lines) into lines of `to` texels. Shrinking averages the covered
// area (box); growing interpolates linearly between texel centres.
std::vector<Texel> ResampleAxis(const std::vector<Texel>& src, std::uint32_t from, std::uint32_t to,
                                std::uint32_t count, bool alongRows) {
  std::vector<Texel> out(std::size_t(to) * count);
  const double scale = double(from) / to;
  for (std::uint32_t line = 0; line < count; ++line) {
    auto in = [&](std::uint32_t i) -> const Texel& {
      return alongRows ? src[std::size_t(line) * from + i] : src[std::size_t(i) * count + line];
    };
    for (std::uint32_t i = 0; i < to; ++i) {
      Texel acc{};
      if (to < from) {
        const double lo = i * scale, hi = (i + 1) * scale;
        double total = 0;
        for (std::uint32_t j = std::uint32_t(lo); j < from && j < hi; ++j) {
          const double w = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
          if (w <= 0) continue;
          for (int c = 0; c < 4; ++c) acc[c] += float(w * in(j)[c]);
          total += w;
        }
        for (int c = 0; c < 4; ++c) acc[c] = float(acc[c] / total);
      } else {
        const double u = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
        const std::uint32_t j = std::uint32_t(u);
        const std::uint32_t k = std::min(j + 1, from - 1);
        const float t = float(u - j);
        for (int c = 0; c < 4; ++c) acc[c] = in(j)[c] * (1 - t) + in(k)[c] * t;
      }
      (alongRows ? out[std::size_t(line) * to + i] : out[std::size_t(i) * count + line]) = acc;
    }
  }
  return out;
}

// How many threads share out `rows` rows of `across` texels: one for small work, else a few.
std::uint32_t RowThreads(std::uint32_t rows, std::uint32_t across) {
  constexpr std::uint64_t kTexelsPerThread = std::uint64_t(1) << 20;
  const std::uint64_t texels = std::uint64_t(rows) * across;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max(1u, std::uint32_t(std::min<std::uint64_t>({texels / kTexelsPerThread, 4, cores, rows})));
}

// Runs rowsOf(first, end) over rows y0 .. y1 - 1, cut into `threads` bands of rows, one a thread.
// Bands are cut by rows only, so the result is the same.
template <class RowsOf>
void RunRowBands(std::uint32_t y0, std::uint32_t y1, std::uint32_t threads, const RowsOf& rowsOf) {
  if (threads <= 1) {
    rowsOf(y0, y1);
    return;
  }
  std::vector<std::thread> helpers;
  const std::uint32_t band = (y1 - y0 + threads - 1) / threads;
  for (std::uint32_t i = 1; i < threads; ++i) {
    const std::uint32_t from = std::min(y1, y0 + i * band), to = std::min(y1, from + band);
    helpers.emplace_back([&rowsOf, from, to] { rowsOf(from, to); });
  }
  rowsOf(y0, std::min(y1, y0 + band));
  for (std::thread& t : helpers) t.join();
}

// Runs rowsOf(first, end) over `rows` rows of `across` texels: on this thread for small work,
// else in bands on a few threads.
template <class RowsOf>
void ForRowBands(std::uint32_t rows, std::uint32_t across, const RowsOf& rowsOf) {
  RunRowBands(0, rows, RowThreads(rows, across), rowsOf);
}

// The same in rounds, each a band of rows on every thread, looking at the work's stop between
// rounds; false when it was stopped (the rows of the rounds not run are left as they were).
template <class RowsOf>
bool ForRowBandsUnlessStopped(std::uint32_t rows, std::uint32_t across, const char* piece, const RowsOf& rowsOf) {
  const std::uint32_t threads = RowThreads(rows, across);
  const auto bandRows = std::uint32_t(std::max<std::uint64_t>(1, kBandTexels / std::max(1u, across)));
  const std::uint64_t round = std::uint64_t(bandRows) * threads;
  for (std::uint64_t y = 0; y < rows; y += round) {
    if (y > 0 && win::WorkStopped(piece)) return false;
    RunRowBands(std::uint32_t(y), std::uint32_t(std::min<std::uint64_t>(rows, y + round)), threads, rowsOf);
  }
  return true;
}

float ChannelHeight(std::uint32_t p, std::uint32_t channel) {
  const float r = float((p >> 16) & 0xFF), g = float((p >> 8) & 0xFF), b = float(p & 0xFF), a = float(p >> 24);
  float sum = 0;
  int n = 0;
  if (channel & 1) sum += r, ++n;  // D3DX_CHANNEL_RED
  if (channel & 2) sum += b, ++n;  // BLUE
  if (channel & 4) sum += g, ++n;  // GREEN
  if (channel & 8) sum += a, ++n;  // ALPHA
  if (channel & 16) sum += r * 0.2125f + g * 0.7154f + b * 0.0721f, ++n;  // LUMINANCE
  return n ? sum / (255.0f * n) : 0.0f;
}

}  // namespace

bool SizeAcceptable(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return false;
  const auto refuse = [&](const std::string& limit) {
    KeepRefusal(std::to_string(width) + " x " + std::to_string(height) + limit);
    return false;
  };
  if (width > kMaxImageSide || height > kMaxImageSide)
    return refuse(" is larger than the " + std::to_string(kMaxImageSide) + " on a side a picture may be");
  static_assert(kMaxImageTexels == std::uint64_t(8192) * 8192);
  if (width * height > kMaxImageTexels) return refuse(" holds more than the 8192 x 8192 texels a picture may have");
  return true;
}

std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height) {
  std::uint32_t n = 1;
  for (std::uint32_t s = std::max(width, height); s > 1; s >>= 1) ++n;
  return n;
}

bool FilterValid(std::uint32_t filter) {
  const std::uint32_t kind = filter & 0xFF;
  return kind >= kFilterNone && kind <= kFilterBox && (filter & ~0xF00FFu) == 0;
}

Image Resample(const Image& src, std::uint32_t width, std::uint32_t height, std::uint32_t filter) {
  if (src.width == width && src.height == height) return src;
  Image out(width, height, 0);
  const std::uint32_t kind = filter & 0xFF;
  if (kind == kFilterNone) {
    // No scaling: the picture keeps its texels at the top left; the rest is transparent black.
    for (std::uint32_t y = 0; y < std::min(height, src.height); ++y)
      for (std::uint32_t x = 0; x < std::min(width, src.width); ++x) out.at(x, y) = src.at(x, y);
    return out;
  }
  if (kind == kFilterPoint) {
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        out.at(x, y) = src.at(std::uint32_t((2ull * x + 1) * src.width / (2ull * width)),
                              std::uint32_t((2ull * y + 1) * src.height / (2ull * height)));
    return out;
  }
  std::vector<Texel> t = ToTexels(src);
  if (width != src.width) t = ResampleAxis(t, src.width, width, src.height, true);
  if (height != src.height) t = ResampleAxis(t, src.height, height, width, false);
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::uint32_t v = 0;
    for (int c = 0; c < 4; ++c) v |= std::uint32_t(std::clamp(std::lround(t[i][c]), 0l, 255l)) << (8 * c);
    out.argb[i] = v;
  }
  return out;
}

bool HalveRows(const std::uint8_t* src, std::size_t srcPitch, std::uint32_t width, std::uint32_t height,
               std::uint8_t* dst, std::size_t dstPitch, std::uint32_t filter) {
  if ((filter & 0xFF) == kFilterNone) filter = kFilterBox;  // a mip level is always a reduction
  const std::uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
  const std::uint32_t sx = width / w, sy = height / h;  // 1 or 2 when the sides are even
  if ((filter & 0xFF) == kFilterPoint || sx * w != width || sy * h != height) return false;
  // The average of each block in integers, which every smooth filter gives here and is what a
  // full chain of a large picture spends its time on. Rows apart are independent: large levels
  // are shared out over a few threads, with the same result whatever the split.
  const auto rowsOf = [=](std::uint32_t y0, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y) {
      const auto* a = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * sy * srcPitch);
      auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * dstPitch);
      if (sx == 2 && sy == 2) {
        const auto* b = reinterpret_cast<const std::uint32_t*>(src + (std::size_t(y) * 2 + 1) * srcPitch);
        // Two channels at a time in 16-bit lanes: four bytes sum to at most 1020.
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint32_t p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], t = b[2 * x + 1];
          const std::uint32_t lo = (p & 0xFF00FFu) + (q & 0xFF00FFu) + (r & 0xFF00FFu) + (t & 0xFF00FFu) + 0x20002u;
          const std::uint32_t hi =
              (p >> 8 & 0xFF00FFu) + (q >> 8 & 0xFF00FFu) + (r >> 8 & 0xFF00FFu) + (t >> 8 & 0xFF00FFu) + 0x20002u;
          out[x] = (lo >> 2 & 0xFF00FFu) | (hi >> 2 & 0xFF00FFu) << 8;
        }
        continue;
      }
      const std::uint32_t n = sx * sy;
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint32_t sum[4] = {n / 2, n / 2, n / 2, n / 2};
        for (std::uint32_t j = 0; j < sy; ++j) {
          const auto* row = reinterpret_cast<const std::uint32_t*>(src + (std::size_t(y) * sy + j) * srcPitch);
          for (std::uint32_t i = 0; i < sx; ++i) {
            const std::uint32_t p = row[x * sx + i];
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          }
        }
        out[x] = (sum[3] / n) << 24 | (sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n);
      }
    }
  };
  ForRowBands(h, w, rowsOf);
  return true;
}

Image NextMipLevel(const Image& src, std::uint32_t filter) {
  const std::uint32_t w = std::max(1u, src.width / 2), h = std::max(1u, src.height / 2);
  Image out(w, h);
  if (HalveRows(reinterpret_cast<const std::uint8_t*>(src.argb.data()), std::size_t(src.width) * 4, src.width,
                src.height, reinterpret_cast<std::uint8_t*>(out.argb.data()), std::size_t(w) * 4, filter))
    return out;
  if ((filter & 0xFF) == kFilterNone) filter = kFilterBox;
  return Resample(src, w, h, filter);
}

void ApplyColorKey(Image& image, std::uint32_t colorKey) {
  if (colorKey == 0) return;
  for (std::uint32_t& p : image.argb)
    if (p == colorKey) p = 0;
}

bool ComputeNormalMapRows(const std::uint8_t* heights, std::size_t heightPitch, bool opaqueHeights,
                          std::uint32_t w, std::uint32_t h, std::uint8_t* normals, std::size_t normalPitch,
                          std::uint32_t flags, std::uint32_t channel, float amplitude) {
  const bool mirrorU = flags & 0x10000, mirrorV = flags & 0x20000, invert = flags & 0x80000;
  // Neighbours wrap around the edges (tiling textures), or mirror back when asked.
  auto wrap = [](std::int64_t i, std::uint32_t n, bool mirror) -> std::uint32_t {
    if (mirror) return std::uint32_t(i < 0 ? std::min<std::int64_t>(1, n - 1) : i >= n ? std::max<std::int64_t>(0, n - 2) : i);
    return std::uint32_t((i + n) % n);
  };
  const std::uint32_t alpha = opaqueHeights ? 0xFF000000u : 0;
  // Each row's heights are worked out once, for the three rows that use them.
  auto heightRow = [&](std::uint32_t y, std::vector<float>& row) {
    const auto* texels = reinterpret_cast<const std::uint32_t*>(heights + std::size_t(y) * heightPitch);
    row.resize(w);
    for (std::uint32_t x = 0; x < w; ++x) row[x] = ChannelHeight(texels[x] | alpha, channel);
  };
  auto enc = [](float v) { return std::uint32_t(std::clamp(std::lround((v + 1.0f) * 127.5f), 0l, 255l)); };
  const auto rowsOf = [&](std::uint32_t y0, std::uint32_t y1) {
    std::vector<float> above, here, below;
    for (std::uint32_t y = y0; y < y1; ++y) {
      if (y == y0) {
        heightRow(wrap(std::int64_t(y) - 1, h, mirrorV), above);
        heightRow(y, here);
      } else {  // the rows above and here are the last ones' here and below
        std::swap(above, here);
        std::swap(here, below);
      }
      heightRow(wrap(std::int64_t(y) + 1, h, mirrorV), below);
      auto* out = reinterpret_cast<std::uint32_t*>(normals + std::size_t(y) * normalPitch);
      for (std::uint32_t x = 0; x < w; ++x) {
        float nx = (here[wrap(std::int64_t(x) - 1, w, mirrorU)] - here[wrap(std::int64_t(x) + 1, w, mirrorU)]) *
                   amplitude * 0.5f;
        float ny = (above[x] - below[x]) * amplitude * 0.5f;
        if (invert) nx = -nx, ny = -ny;
        const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
        out[x] = 0xFF000000u | enc(nx / len) << 16 | enc(ny / len) << 8 | enc(1.0f / len);
      }
    }
  };
  return ForRowBandsUnlessStopped(h, w, "normal map band", rowsOf);
}

Image ComputeNormalMap(const Image& heights, std::uint32_t flags, std::uint32_t channel, float amplitude) {
  Image out(heights.width, heights.height);
  ComputeNormalMapRows(reinterpret_cast<const std::uint8_t*>(heights.argb.data()), std::size_t(heights.width) * 4,
                       false, heights.width, heights.height, reinterpret_cast<std::uint8_t*>(out.argb.data()),
                       std::size_t(heights.width) * 4, flags, channel, amplitude);
  return out;
}

}  // namespace d3dx
