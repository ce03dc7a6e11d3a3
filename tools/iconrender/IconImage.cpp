/*
 * Turns a rendered RGB frame into an icon in stages. ScaleToIcon cuts and box-averages the frame
 * down, SpreadLight stretches its brightness in place, and Readability scores it so a caller can
 * choose among frames. ToPalette reduces the result to at most 256 colours, and EncodeBmp8 or
 * EncodeBmp24 pass it on to the BmpFile encoders. Pixels are 0x00RRGGBB throughout, read through
 * Channel with c = 0 for red, 1 for green and 2 for blue.
 */
#include "IconImage.h"

#include <algorithm>
#include <cmath>

#include "BmpFile.h"

namespace {

int Channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF); }

std::uint32_t Rgb(int r, int g, int b) {
  auto byte = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Integer luma from 0 to 255 with 299/587/114 weights; pure green 0x00FF00 gives 255 * 587 / 1000
// = 149.
int Luma(std::uint32_t rgb) { return (Channel(rgb, 0) * 299 + Channel(rgb, 1) * 587 + Channel(rgb, 2) * 114) / 1000; }

}  // namespace

RgbPicture ScaleToIcon(const RgbPicture& source, int width, int height, float zoom, float centreX, float centreY) {
  RgbPicture icon;
  if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return icon;
  icon.width = width;
  icon.height = height;
  icon.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  // the largest piece of the icon's shape that fits, made smaller by the zoom
  const double scale = std::min(static_cast<double>(source.width) / width, static_cast<double>(source.height) / height) /
                       std::max(1.0f, zoom);
  // scale * width never exceeds source.width, so the upper bound is never negative; with centreX
  // 0.3 in that example, left = clamp(76.8 - 64, 0, 128) = 12.8.
  const double left = std::clamp(source.width * centreX - scale * width / 2, 0.0, source.width - scale * width);
  const double top = std::clamp(source.height * centreY - scale * height / 2, 0.0, source.height - scale * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each icon pixel averages source columns x0 to x1 - 1; when scale is below 1 the max keeps
      // at least one column, so a small source is repeated rather than skipped.
      const int x0 = static_cast<int>(left + x * scale), x1 = std::max(x0 + 1, static_cast<int>(left + (x + 1) * scale));
      const int y0 = static_cast<int>(top + y * scale), y1 = std::max(y0 + 1, static_cast<int>(top + (y + 1) * scale));
      long sum[3] = {0, 0, 0};
      long count = 0;
      for (int sy = y0; sy < y1 && sy < source.height; ++sy)
        for (int sx = x0; sx < x1 && sx < source.width; ++sx) {
          for (int c = 0; c < 3; ++c) sum[c] += Channel(source.At(sx, sy), c);
          ++count;
        }
      // A pixel whose range fell wholly outside the source keeps the black it was assigned.
      if (count > 0)
        icon.pixels[static_cast<std::size_t>(y) * width + x] =
            Rgb(static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count));
    }
  return icon;
}

void SpreadLight(RgbPicture& picture) {
  if (picture.pixels.empty()) return;
  std::vector<int> brightest;
  brightest.reserve(picture.pixels.size());
  // The brightest channel is used rather than luma, so a saturated red counts as much as white.
  for (std::uint32_t p : picture.pixels) brightest.push_back(std::max({Channel(p, 0), Channel(p, 1), Channel(p, 2)}));
  // the 98th percentile of the brightest channel goes to white
  const std::size_t at = brightest.size() * 98 / 100;
  // For 1024 pixels at is 1003; nth_element puts the value a full sort would place there at that
  // index, without sorting the rest.
  std::nth_element(brightest.begin(), brightest.begin() + static_cast<std::ptrdiff_t>(at), brightest.end());
  const int top = brightest[at];
  // Below 8 the picture is treated as unlit, and at 250 or above it already reaches white.
  // Otherwise every channel is scaled by 255 / top and Rgb clips the brightest 2% at 255; with top
  // 128 a 60 becomes 119.
  if (top < 8 || top >= 250) return;
  for (std::uint32_t& p : picture.pixels)
    p = Rgb(Channel(p, 0) * 255 / top, Channel(p, 1) * 255 / top, Channel(p, 2) * 255 / top);
}

double Readability(const RgbPicture& icon) {
  if (icon.pixels.empty()) return 0.0;
  double sum = 0.0, squares = 0.0;
  int lit = 0;
  for (std::uint32_t p : icon.pixels) {
    const int l = Luma(p);
    sum += l;
    squares += static_cast<double>(l) * l;
    lit += l > 40;
  }
  const double n = static_cast<double>(icon.pixels.size());
  // The max with 0 keeps a rounding error from handing sqrt a tiny negative variance.
  const double spread = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
  // best with about half of the icon lit
  const double cover = static_cast<double>(lit) / n;
  // The factor is 0.75 when half the pixels have luma above 40 and 0.25 when none or all do, so a
  // flat or flooded frame scores a third of a half-lit one with equal spread.
  return spread * (0.25 + std::min(cover, 1.0 - cover));
}

IconPicture ToPalette(const RgbPicture& picture) {
  IconPicture icon;
  icon.width = picture.width;
  icon.height = picture.height;
  icon.pixels.assign(picture.pixels.size(), 0);
  if (picture.pixels.empty()) return icon;

  // few enough colours: each its own entry
  std::vector<std::uint32_t> distinct(picture.pixels);
  // The sorted distinct colours become the palette in ascending order, so lower_bound finds each
  // pixel's index by binary search.
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Up to 256 colours map exactly; entries past distinct.size() keep the zero they started with.
  if (distinct.size() <= icon.palette.size()) {
    std::copy(distinct.begin(), distinct.end(), icon.palette.begin());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
      icon.pixels[i] = static_cast<std::uint8_t>(
          std::lower_bound(distinct.begin(), distinct.end(), picture.pixels[i]) - distinct.begin());
    return icon;
  }

  // median cut: the box with the widest channel is split at its median until there are 256
  struct Box {
    // Indices into picture.pixels rather than colours, so each palette average below is weighted
    // by how often a colour occurs.
    std::vector<std::size_t> members;
    int widest = 0;
    int range = 0;
  };
  auto measure = [&](Box& box) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (std::size_t i : box.members)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], Channel(picture.pixels[i], c));
        hi[c] = std::max(hi[c], Channel(picture.pixels[i], c));
      }
    // range starts at -1 so even a one-colour box gets a widest channel; only a strictly larger
    // range replaces it, so red wins ties.
    box.range = -1;
    for (int c = 0; c < 3; ++c)
      if (hi[c] - lo[c] > box.range) box.range = hi[c] - lo[c], box.widest = c;
  };
  std::vector<Box> boxes(1);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) boxes[0].members.push_back(i);
  measure(boxes[0]);
  while (boxes.size() < icon.palette.size()) {
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.range < b.range; });
    // A range of 0 means every box holds a single colour, so no split could add a palette entry.
    if (widest->range <= 0) break;
    const int c = widest->widest;
    std::sort(widest->members.begin(), widest->members.end(), [&](std::size_t a, std::size_t b) {
      return Channel(picture.pixels[a], c) < Channel(picture.pixels[b], c);
    });
    Box upper;
    // at the median, moved up to where the channel changes, so that no colour lies in both halves
    auto half = widest->members.begin() + static_cast<std::ptrdiff_t>(widest->members.size() / 2);
    const int at = Channel(picture.pixels[*half], c);
    // If the box's lowest value equals the median's, half walks up past that value, otherwise down
    // to its first occurrence. For 10, 20, 20, 20, 30 half starts at index 2 and walks down to 1,
    // giving 10 | 20, 20, 20, 30. Both halves stay non-empty: the channel's range is above 0, and
    // the downward walk stops before the front, which differs from at.
    if (Channel(picture.pixels[widest->members.front()], c) == at)
      while (half != widest->members.end() && Channel(picture.pixels[*half], c) == at) ++half;
    else
      while (half != widest->members.begin() && Channel(picture.pixels[*(half - 1)], c) == at) --half;
    upper.members.assign(half, widest->members.end());
    widest->members.erase(half, widest->members.end());
    measure(*widest);
    measure(upper);
    boxes.push_back(std::move(upper));
  }
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    long sum[3] = {0, 0, 0};
    for (std::size_t i : boxes[b].members)
      for (int c = 0; c < 3; ++c) sum[c] += Channel(picture.pixels[i], c);
    // n is never 0, as every split leaves members on both sides.
    const long n = static_cast<long>(boxes[b].members.size());
    icon.palette[b] = Rgb(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n));
    for (std::size_t i : boxes[b].members) icon.pixels[i] = static_cast<std::uint8_t>(b);
  }
  return icon;
}

std::vector<std::uint8_t> EncodeBmp8(const IconPicture& pic) {
  // A side of 0 or less gives an empty vector instead of calling the encoder.
  if (pic.width <= 0 || pic.height <= 0) return {};
  return EncodeBmp8(pic.width, pic.height, pic.palette, pic.pixels.data());
}

std::vector<std::uint8_t> EncodeBmp24(const RgbPicture& pic) {
  if (pic.width <= 0 || pic.height <= 0) return {};
  return EncodeBmp24(pic.width, pic.height, pic.pixels.data());
}
