// Resampling, mip levels, colour keys and normal maps on ARGB images.
#include <algorithm>
#include <array>
#include <cmath>

#include "d3dx/image_core.h"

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
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImageTexels;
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

Image NextMipLevel(const Image& src, std::uint32_t filter) {
  if ((filter & 0xFF) == kFilterNone) filter = kFilterBox;  // a mip level is always a reduction
  const std::uint32_t w = std::max(1u, src.width / 2), h = std::max(1u, src.height / 2);
  const std::uint32_t sx = src.width / w, sy = src.height / h;  // 1 or 2 when the sides are even
  if ((filter & 0xFF) == kFilterPoint || sx * w != src.width || sy * h != src.height)
    return Resample(src, w, h, filter);
  // Exact halving: the average of each 2 x 2 (or 2 x 1) block, in integers, which every smooth
  // filter gives here and is what a full chain of a large picture spends its time on.
  Image out(w, h);
  const std::uint32_t n = sx * sy;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t sum[4] = {n / 2, n / 2, n / 2, n / 2};
      for (std::uint32_t j = 0; j < sy; ++j)
        for (std::uint32_t i = 0; i < sx; ++i) {
          const std::uint32_t p = src.at(x * sx + i, y * sy + j);
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      out.at(x, y) = (sum[3] / n) << 24 | (sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n);
    }
  }
  return out;
}

void ApplyColorKey(Image& image, std::uint32_t colorKey) {
  if (colorKey == 0) return;
  for (std::uint32_t& p : image.argb)
    if (p == colorKey) p = 0;
}

Image ComputeNormalMap(const Image& heights, std::uint32_t flags, std::uint32_t channel, float amplitude) {
  const std::uint32_t w = heights.width, h = heights.height;
  const bool mirrorU = flags & 0x10000, mirrorV = flags & 0x20000, invert = flags & 0x80000;
  // Neighbours wrap around the edges (tiling textures), or mirror back when asked.
  auto wrapX = [&](std::int64_t x) -> std::uint32_t {
    if (mirrorU) return std::uint32_t(x < 0 ? std::min<std::int64_t>(1, w - 1) : x >= w ? std::max<std::int64_t>(0, w - 2) : x);
    return std::uint32_t((x + w) % w);
  };
  auto wrapY = [&](std::int64_t y) -> std::uint32_t {
    if (mirrorV) return std::uint32_t(y < 0 ? std::min<std::int64_t>(1, h - 1) : y >= h ? std::max<std::int64_t>(0, h - 2) : y);
    return std::uint32_t((y + h) % h);
  };
  auto height = [&](std::int64_t x, std::int64_t y) { return ChannelHeight(heights.at(wrapX(x), wrapY(y)), channel); };
  Image out(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      float nx = (height(std::int64_t(x) - 1, y) - height(std::int64_t(x) + 1, y)) * amplitude * 0.5f;
      float ny = (height(x, std::int64_t(y) - 1) - height(x, std::int64_t(y) + 1)) * amplitude * 0.5f;
      if (invert) nx = -nx, ny = -ny;
      const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
      auto enc = [](float v) { return std::uint32_t(std::clamp(std::lround((v + 1.0f) * 127.5f), 0l, 255l)); };
      out.at(x, y) = 0xFF000000u | enc(nx / len) << 16 | enc(ny / len) << 8 | enc(1.0f / len);
    }
  }
  return out;
}

}  // namespace d3dx
