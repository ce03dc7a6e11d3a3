/*
 * Draws icons straight into 0x00RRGGBB pixels from their arguments alone. DrawBlendIcon adds up
 * the light of three coloured discs at each pixel and packs the sums through Rgb. FilmFrame copies
 * a finished picture between two dark strips punched with light holes.
 */
#include "IconDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

// Each channel is clamped to 0..1 first, so an overlap whose sum passes 1 stays at 255 instead of
// spilling into the next byte; the +0.5 rounds, so 0.5 gives 128.
std::uint32_t Rgb(double r, double g, double b) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

}  // namespace

RgbPicture DrawBlendIcon(int width, int height) {
  RgbPicture icon{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)};
  const double cx = width / 2.0, cy = height / 2.0, spread = std::min(width, height) * 0.17;
  const double radius = std::min(width, height) * 0.27;
  struct Disc {
    double x, y, r, g, b;
  };
  // The centres sit at equal angles round the middle (0.87 and 0.5 are the cosine and sine of 30
  // degrees), so each pair of discs overlaps alike.
  const Disc discs[3] = {{cx, cy - spread, 1.0, 0.15, 0.25},
                         {cx - spread * 0.87, cy + spread * 0.5, 0.15, 1.0, 0.3},
                         {cx + spread * 0.87, cy + spread * 0.5, 0.2, 0.35, 1.0}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double r = 0.0, g = 0.0, b = 0.0;
      for (const Disc& d : discs) {
        // a disc with a soft edge: full inside, fading out over a third of its radius
        const double distance = std::hypot(x + 0.5 - d.x, y + 0.5 - d.y);
        // edge is 0.5 exactly on the radius; with radius 8.64 (a 32-pixel icon) a pixel at
        // distance 8 gets 0.64 / 3.02 + 0.5, about 0.71.
        const double edge = std::clamp((radius - distance) / (radius * 0.35) + 0.5, 0.0, 1.0);
        const double glow = 0.25 * std::exp(-std::pow(distance / (radius * 1.4), 2.0));
        // Smoothstep of edge, but never below the faint glow, so the black between discs is tinted
        // by the nearest ones.
        const double a = std::max(edge * edge * (3 - 2 * edge), glow);
        r += a * d.r, g += a * d.g, b += a * d.b;
      }
      icon.pixels[static_cast<std::size_t>(y) * width + x] = Rgb(r, g, b);
    }
  return icon;
}

// The result is 2 x kFilmStrip wider than picture, which is why BestPicture narrows its cut first.
RgbPicture FilmFrame(const RgbPicture& picture) {
  const int width = picture.width + 2 * kFilmStrip, height = picture.height;
  RgbPicture film{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0x101010)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < picture.width; ++x)
      film.pixels[static_cast<std::size_t>(y) * width + kFilmStrip + x] = picture.At(x, y);
  // a hole of 3 x 2 in each strip every 4 rows
  for (int y = 1; y + 2 <= height; y += 4)
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 1; dx < 4; ++dx) {
        // dx runs 1 to 3, so strip columns 0 and 4 stay dark; y + 2 <= height keeps each hole's
        // second row inside the picture.
        film.pixels[static_cast<std::size_t>(y + dy) * width + dx] = 0xD8D8D0;
        film.pixels[static_cast<std::size_t>(y + dy) * width + width - 1 - dx] = 0xD8D8D0;
      }
  return film;
}
