/*
 * Paints the sample media's procedural pictures and writes them to disk. Each pattern fills a
 * Picture pixel by pixel from closed-form maths, building colours through Hsv, Mix and AddGlow.
 * All three end in Rgb, so every channel is rounded and clamped to 0..255 instead of wrapping. The
 * BMP writers hand the encoding to EncodeBmp24 or EncodeBmp8 and only write the bytes through
 * WriteBytes, while the TGA and DDS writers stream their own header and pixels. Each of the four
 * file writers returns false when the open, any write or the close fails.
 */
#include "Painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "BmpFile.h"

namespace mediagen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest integer before clamping, so 254.6 gives 255 and -3 gives 0; every colour
// channel built in this file passes through here.
int Clamp255(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }
// Packs three channel values as 0xRRGGBB, the layout Picture::rgb holds. Values outside 0..255, as
// Mix with t outside 0..1 or AddGlow produce, saturate rather than spill into the neighbouring
// channel.
std::uint32_t Rgb(double r, double g, double b) {
  return (static_cast<std::uint32_t>(Clamp255(r)) << 16) | (static_cast<std::uint32_t>(Clamp255(g)) << 8) |
         static_cast<std::uint32_t>(Clamp255(b));
}
// The channel readers return double, so blend arithmetic stays in floating point until Rgb rounds
// it once.
double R(std::uint32_t c) { return (c >> 16) & 0xFF; }
double G(std::uint32_t c) { return (c >> 8) & 0xFF; }
double B(std::uint32_t c) { return c & 0xFF; }

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // Projects p onto the line through a and b as the fraction u along it, clamped to 0..1 so points
  // beyond either end measure to that end; a zero-length segment measures to a. Example: a=(0,0),
  // b=(10,0), p=(15,3) gives u=1.5, clamped to 1, so the distance is from (10,0), √34 ≈ 5.83.
  double u = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
  u = std::clamp(u, 0.0, 1.0);
  const double ex = ax + u * dx - px, ey = ay + u * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Write results are not checked per call; errors stick on the stream and Finish reads them once at
// the end.
void Put(std::FILE* f, const void* data, std::size_t n) { std::fwrite(data, 1, n, f); }
// Writes the four bytes of v as they lie in memory, so the file gets the host's byte order.
void PutU32(std::FILE* f, std::uint32_t v) { Put(f, &v, 4); }

// Reads the stream's error flag before closing, because it cannot be read after fclose. The result
// is true only when no write failed and the close, which flushes buffered bytes, also succeeded.
bool Finish(std::FILE* f) {
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  Put(f, bytes.data(), bytes.size());
  return Finish(f);
}

}  // namespace

// Converts hue in turns, with saturation and value in 0..1, using the six-sector HSV formula. The
// hue is first wrapped into 0..1, so -0.25 and 0.75 give the same colour. Example: Hsv(0.5, 1, 1)
// gives h=3, sector 3, f=0, so r=p=0, g=q=1, b=1, which is 0x00FFFF.
std::uint32_t Hsv(double hue, double s, double v) {
  hue = hue - std::floor(hue);
  const double h = hue * 6.0;
  // The % 6 sends h == 6.0 back to sector 0. That case arises when a tiny negative hue wraps to
  // 1.0 after rounding.
  const int i = static_cast<int>(h) % 6;
  const double f = h - std::floor(h);
  const double p = v * (1 - s), q = v * (1 - s * f), u = v * (1 - s * (1 - f));
  double r = 0, g = 0, b = 0;
  switch (i) {
    case 0: r = v; g = u; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = u; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = u; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  return Rgb(r * 255, g * 255, b * 255);
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  return Rgb(R(a) + (R(b) - R(a)) * t, G(a) + (G(b) - G(a)) * t, B(a) + (B(b) - B(a)) * t);
}

// Adds glow scaled by amount on top of base, so it only brightens; each channel saturates at 255.
std::uint32_t AddGlow(std::uint32_t base, std::uint32_t glow, double amount) {
  return Rgb(R(base) + R(glow) * amount, G(base) + G(glow) * amount, B(base) + B(glow) * amount);
}

// Sums four sine waves, each spanning whole periods across the picture, with the last one radial
// around the centre. The sum lies in -4..4 and is mapped to 0..1 below. The phase advances with t,
// and the hue also shifts by t, so t and t+1 give the same picture.
Picture Plasma(int w, int h, double t) {
  Picture p(w, h);
  const double ph = t * 2 * kPi;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / static_cast<double>(w) * 2 * kPi, v = y / static_cast<double>(h) * 2 * kPi;
      double s = std::sin(u * 2 + ph) + std::sin(v * 3 - ph) + std::sin((u + v) * 2 + ph) +
                 std::sin(std::sqrt((u - kPi) * (u - kPi) + (v - kPi) * (v - kPi)) * 3 - ph * 2);
      s = s / 8.0 + 0.5;
      // Hue follows the field and shifts with t. Value is 0.55 + 0.45·sin², so brightness stays in
      // 0.55..1 and peaks in six bands as s runs 0..1.
      p.At(x, y) = Hsv(s + t, 0.85, 0.55 + 0.45 * std::sin(s * 6 * kPi) * std::sin(s * 6 * kPi));
    }
  return p;
}

// Folds the polar angle around the centre into twelve 30-degree wedges, mirroring each half wedge,
// so whatever one half wedge shows repeats 24 times. r is 1 at the middle of each edge and about
// 1.41 in the corners.
Picture Kaleidoscope(int w, int h, double t) {
  Picture p(w, h);
  const double segment = 2 * kPi / 12;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
      const double r = std::sqrt(dx * dx + dy * dy) * 2;
      double a = std::atan2(dy, dx) + kPi;
      a = std::fmod(a, segment);
      if (a > segment / 2) a = segment - a;  // mirrored wedges
      // Back to Cartesian inside the folded wedge, so the petals term sees the same coordinates in
      // every wedge.
      const double px = r * std::cos(a) * 6, py = r * std::sin(a) * 6;
      const double petals = std::sin(px * 2.1 + t * 2 * kPi) * std::cos(py * 3.3) + std::sin(r * 9 - t * 4 * kPi);
      const double shade = 0.5 + 0.5 * std::sin(petals * 2.2);
      std::uint32_t c = Hsv(0.55 + petals * 0.18 + r * 0.4, 0.9, 0.25 + 0.75 * shade);
      // Outside the inscribed circle the colour fades to black as r goes from 1 to 1.33, so the
      // corners end fully dark.
      if (r > 1.0) c = Mix(c, 0x000000, std::min(1.0, (r - 1.0) * 3));
      p.At(x, y) = c;
    }
  return p;
}

// Splits the picture at a horizon 45% of the way down. Above it is a sky gradient with a sun;
// below it is a grid floor in perspective that scrolls as t grows.
Picture NeonGrid(int w, int h, double t) {
  Picture p(w, h);
  const double horizon = h * 0.45;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c;
      if (y < horizon) {
        // night sky fading into a violet glow, with a striped sun
        const double k = y / horizon;
        c = Mix(0x0A0420, 0x6A1070, k * k);
        const double sx = x - w * 0.5, sy = y - horizon * 0.75;
        const double d = std::sqrt(sx * sx + sy * sy);
        // The sun is centred three quarters of the way down the sky, with a radius of 22% of the
        // height. A pink halo extends out to 1.6 radii, and its strength falls linearly from 0.5
        // at the rim to 0.
        const double sunR = h * 0.22;
        // In the lower part of the disc, rows where int(y*0.35) is even are cut out, leaving
        // stripes about three rows high. The rest of the disc shades from yellow at its top to
        // pink at its bottom.
        if (d < sunR && !(y > horizon * 0.55 && static_cast<int>(y * 0.35) % 2 == 0))
          c = Mix(0xFFE040, 0xFF2080, (y - (horizon * 0.75 - sunR)) / (2 * sunR));
        else if (d < sunR * 1.6)
          c = AddGlow(c, 0xFF3090, 0.5 * (1 - (d - sunR) / (sunR * 0.6)));
      } else {
        // a floor grid in perspective
        const double z = (h - horizon) / (y - horizon + 1.0);
        // z is the depth of the floor row. It is about 0.55h just below the horizon and exactly 1
        // on the last row, because there y-horizon+1 equals h-horizon. Multiplying x by z fits
        // more grid cells into far rows, so those cells look smaller.
        const double gx = (x - w * 0.5) * z / w * 8;
        // gz advances four whole cells per turn of t, so the scroll loops.
        const double gz = z * 2 + t * 4;
        const double fx = std::fabs(gx - std::round(gx)), fz = std::fabs(gz - std::round(gz));
        // Each line is a Gaussian in the distance to the nearest whole grid coordinate. Dividing
        // by z widens it with depth in grid units, so far lines stay visible.
        const double line = std::max(std::exp(-fx * fx * 900 / z), std::exp(-fz * fz * 400 / z));
        c = Mix(0x080010, 0x1A0830, (y - horizon) / (h - horizon));
        // Near lines glow cyan and turn fully magenta by depth 6.
        c = AddGlow(c, Mix(0x00FFFF, 0xFF00FF, std::min(1.0, z / 6)), line);
      }
      p.At(x, y) = c;
    }
  return p;
}

// A still picture: a three-stop sky gradient, three circles with thin white rims, a green triangle
// and dark diagonal stripes along the bottom 10%.
Picture SunsetShapes(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // k runs from 0 on the top row to 1 on the bottom row; h must be above 1 for this division.
      const double k = y / static_cast<double>(h - 1);
      std::uint32_t c = k < 0.5 ? Mix(0x3010A0, 0xFF4F7F, k * 2) : Mix(0xFF4F7F, 0xFFC040, (k - 0.5) * 2);
      // circles
      const struct { double cx, cy, r; std::uint32_t col; } circles[] = {
          {0.25, 0.3, 0.16, 0x40F0FF}, {0.7, 0.62, 0.22, 0xFFF060}, {0.55, 0.2, 0.08, 0xFFFFFF}};
      for (const auto& ci : circles) {
        const double dx = x / static_cast<double>(w) - ci.cx, dy = y / static_cast<double>(h) - ci.cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Inside a circle the colour moves 75% towards the circle's own, and a band 0.012 wide
        // just beyond the edge turns white; later circles paint over earlier ones. Distances are
        // scaled separately by w and h, so on a non-square picture the circles become ellipses.
        if (d < ci.r) c = Mix(c, ci.col, 0.75);
        else if (d < ci.r + 0.012) c = 0xFFFFFF;
      }
      // a triangle
      const double u = x / static_cast<double>(w), v = y / static_cast<double>(h);
      // The triangle's apex is at (0.3, 0.55), and its half-width grows 0.6 per unit of v,
      // reaching 0.222 at its base at v=0.92.
      if (v > 0.55 && v < 0.92 && std::fabs(u - 0.3) < (v - 0.55) * 0.6) c = Mix(c, 0x20FF80, 0.8);
      // diagonal stripes at the bottom
      if (v > 0.9 && static_cast<int>((x + y) / 8) % 2 == 0) c = Mix(c, 0x101010, 0.6);
      p.At(x, y) = c;
    }
  return p;
}

// Squares are 32 pixels wide. Odd squares are bright and even squares are dark with the hue half a
// turn away. The hue steps 1/16 turn per column of squares and 3/16 per row; for example, square
// (1,0) is odd and bright at hue 1/16.
Picture Checker(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool odd = ((x / 32) + (y / 32)) % 2;
      const double hue = (x / 32 + y / 32 * 3) / 16.0;
      p.At(x, y) = odd ? Hsv(hue, 0.8, 1.0) : Hsv(hue + 0.5, 0.7, 0.35);
    }
  return p;
}

Picture TileHeights(int w, int h) {
  Picture p(w, h);
  // Eight tiles across; the same cell size is used vertically, so a square picture gets 8x8 tiles.
  // w must be at least 8, or the modulo below divides by zero.
  const int cell = w / 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double cx = (x % cell) - cell / 2.0 + 0.5, cy = (y % cell) - cell / 2.0 + 0.5;
      // d is the distance from the cell centre in units of half a cell, so d=1 reaches the middle
      // of a cell side.
      const double d = std::sqrt(cx * cx + cy * cy) / (cell / 2.0);
      // Each tile rises as a hemisphere of radius 0.85, and a narrow Gaussian ridge at 0.92 rims
      // it. Example: at the centre the dome is 1 and the ridge is negligible, giving grey 240;
      // between tiles both terms vanish, leaving 40.
      const double dome = d < 0.85 ? std::sqrt(1 - (d / 0.85) * (d / 0.85)) : 0.0;
      const double ring = std::exp(-std::pow((d - 0.92) * 18, 2));
      const int v = Clamp255(40 + 200 * dome + 60 * ring);
      p.At(x, y) = Rgb(v, v, v);
    }
  return p;
}

// Maps each pixel of the face to a direction from the cube's centre and normalises it. The cloud
// field is evaluated on that direction only, so it does not depend on which face is drawn.
Picture NebulaFace(int size, int face) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double a = (x + 0.5) / size * 2 - 1, b = (y + 0.5) / size * 2 - 1;
      double dx = 0, dy = 0, dz = 0;
      switch (face) {  // +x, -x, +y, -y, +z, -z
        case 0: dx = 1; dy = -b; dz = -a; break;
        case 1: dx = -1; dy = -b; dz = a; break;
        case 2: dx = a; dy = 1; dz = b; break;
        case 3: dx = a; dy = -1; dz = -b; break;
        case 4: dx = a; dy = -b; dz = 1; break;
        default: dx = -a; dy = -b; dz = -1; break;
      }
      const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
      dx /= n; dy /= n; dz /= n;
      const double cloud = std::sin(dx * 5 + std::sin(dy * 7)) * std::cos(dz * 4 + dx * 3) +
                           0.5 * std::sin(dy * 11 + dz * 9);
      // The cloud hue centres on 0.7 turns and drifts with the cloud value and with height. The
      // blend factor is clamped to 0..1, so the dark background shows wherever cloud is at or
      // below -0.9.
      std::uint32_t c = Mix(0x050015, Hsv(0.7 + cloud * 0.15 + dy * 0.1, 0.9, 1.0), std::clamp(cloud * 0.5 + 0.45, 0.0, 1.0));
      // stars
      const unsigned hash = static_cast<unsigned>((x * 73856093) ^ (y * 19349663) ^ (face * 83492791));
      // A hash of the pixel position and face marks roughly one pixel in 97 as a white star.
      if (hash % 97 == 0) c = 0xFFFFFF;
      p.At(x, y) = c;
    }
  return p;
}

// Starts from Plasma at half speed, darkened 55% towards black. On top it draws a turning
// five-pointed star outline as a glow, eight orbiting coloured dots and a white centre.
Picture SpinningLogo(int w, int h, double t) {
  Picture p = Plasma(w, h, t * 0.5);
  for (auto& c : p.rgb) c = Mix(c, 0x000000, 0.55);
  const double cx = w / 2.0, cy = h / 2.0, r = h * 0.38;
  const double turn = t * 2 * kPi;
  // a five-pointed star outline
  double sx[11], sy[11];
  // Eleven points alternate between the outer radius and 0.45 of it, 36 degrees apart. Point 10
  // lies a full turn after point 0, on the same spot, so the ten segments close the outline.
  for (int i = 0; i <= 10; ++i) {
    const double a = turn + i * kPi / 5 - kPi / 2;
    const double rr = (i % 2 == 0) ? r : r * 0.45;
    sx[i] = cx + rr * std::cos(a);
    sy[i] = cy + rr * std::sin(a);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double d = 1e9;
      // d is the distance to the nearest of the ten edges. The glow exp(-d²/18) is 1 on the
      // outline and about 0.25 five pixels away.
      for (int i = 0; i < 10; ++i) d = std::min(d, SegmentDistance(x, y, sx[i], sy[i], sx[i + 1], sy[i + 1]));
      std::uint32_t c = p.At(x, y);
      c = AddGlow(c, Hsv(t + 0.9, 0.8, 1.0), std::exp(-d * d / 18.0));
      // an orbit of dots
      for (int k = 0; k < 8; ++k) {
        // The dots sit at 1.15 radii, 45 degrees apart, and turn twice as fast as the star in the
        // opposite direction.
        const double a = -turn * 2 + k * kPi / 4;
        const double ox = cx + r * 1.15 * std::cos(a), oy = cy + r * 1.15 * std::sin(a);
        const double dd = (x - ox) * (x - ox) + (y - oy) * (y - oy);
        c = AddGlow(c, Hsv(k / 8.0, 0.7, 1.0), std::exp(-dd / 10.0));
      }
      const double dc = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      // A white disc of 0.2 radii fades from 80% white at the centre to nothing at its rim.
      if (dc < r * 0.2) c = Mix(c, 0xFFFFFF, 0.8 * (1 - dc / (r * 0.2)));
      p.At(x, y) = c;
    }
  return p;
}

// Sixteen bars with fixed heights between 0.3 and 0.95 of the picture, each lit from the bottom
// up, with gaps that split them into segments.
Picture Equalizer(int w, int h) {
  Picture p(w, h);
  const int bars = 16;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int bar = x * bars / w;
      const double level = 0.3 + 0.65 * std::fabs(std::sin(bar * 1.7 + 0.4) * std::cos(bar * 0.45));
      const double v = 1.0 - (y + 0.5) / h;
      // The first sixth of each bar's width and two rows out of every eight stay dark. x*bars % w
      // is the position inside the bar multiplied by bars, which is why it is compared with w/6.
      const bool gap = (x * bars % w) < w / 6 || (y % 8) < 2;
      std::uint32_t c = Mix(0x08001A, 0x200040, v);
      // The hue goes from 0.33 turns (green) at the bottom to 0 (red) at the top.
      if (!gap && v < level) c = Hsv(0.33 - v * 0.33, 0.9, 1.0);
      p.At(x, y) = c;
    }
  return p;
}

bool WriteBmp24(const std::string& path, const Picture& p) {
  return WriteBytes(path, EncodeBmp24(p.width, p.height, p.rgb.data()));
}

// Quantises to a fixed palette rather than one made from the picture. Indices 0..251 form a 6 red
// × 7 green × 6 blue cube, and 252..255 hold four greys that the quantiser below never picks.
bool WriteBmp8(const std::string& path, const Picture& p) {
  // a 6 x 7 x 6 colour cube, then greys
  std::array<std::uint32_t, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    // Example: index 228 decodes to red 228/42=5 → 255, green (228/6)%7=3 → 127 and blue 228%6=0 →
    // 0.
    const std::uint32_t r = i < 252 ? (i / 42) * 51 : (i - 252) * 85;
    const std::uint32_t g = i < 252 ? ((i / 6) % 7) * 255 / 6 : r;
    const std::uint32_t b = i < 252 ? (i % 6) * 51 : r;
    palette[static_cast<std::size_t>(i)] = (r << 16) | (g << 8) | b;
  }
  std::vector<std::uint8_t> indices(p.rgb.size());
  for (std::size_t i = 0; i < p.rgb.size(); ++i) {
    const std::uint32_t c = p.rgb[i];
    // Each channel is rounded to its nearest cube level. Example: 0xFF8000 gives r=5,
    // g=lround(128·6/255)=3 and b=0, so the index is 5·42+3·6+0=228, which the palette maps back
    // to 0xFF7F00.
    const int r = static_cast<int>(std::lround(R(c) / 51.0));
    const int g = static_cast<int>(std::lround(G(c) * 6 / 255.0));
    const int b = static_cast<int>(std::lround(B(c) / 51.0));
    indices[i] = static_cast<std::uint8_t>(r * 42 + g * 6 + b);
  }
  return WriteBytes(path, EncodeBmp8(p.width, p.height, palette, indices.data()));
}

// Writes an uncompressed 24-bit TGA: an 18-byte header with little-endian width and height, then
// pixels as blue, green and red bytes, top row first as the descriptor byte states.
bool WriteTga24(const std::string& path, const Picture& p) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::uint8_t header[18] = {};
  header[2] = 2;  // uncompressed true colour
  header[12] = p.width & 0xFF; header[13] = (p.width >> 8) & 0xFF;
  header[14] = p.height & 0xFF; header[15] = (p.height >> 8) & 0xFF;
  header[16] = 24;
  header[17] = 0x20;  // top row first
  Put(f, header, 18);
  for (std::uint32_t c : p.rgb) {
    const std::uint8_t px[3] = {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                                static_cast<std::uint8_t>((c >> 16) & 0xFF)};
    Put(f, px, 3);
  }
  return Finish(f);
}

// Writes one file for all faces. The header describes the first face only, and every face's pixels
// follow in order, four bytes each with alpha forced to opaque, so all faces must share the first
// one's size. An empty list writes nothing and returns false.
bool WriteDds(const std::string& path, const std::vector<Picture>& faces, bool cube) {
  if (faces.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const Picture& first = faces.front();
  std::uint32_t header[31] = {};
  // 124 counts the header's own 31 dwords; the four-character magic written before it is not
  // included.
  header[0] = 124;
  header[1] = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;  // caps, height, width, pitch, pixel format
  header[2] = first.height;
  header[3] = first.width;
  header[4] = first.width * 4;
  // pixel format at dword 18
  header[18] = 32;
  header[19] = 0x41;  // RGB with alpha
  header[21] = 32;
  // Channel masks for red, green, blue and alpha, matching the 0xAARRGGBB value PutU32 writes.
  header[22] = 0x00FF0000; header[23] = 0x0000FF00; header[24] = 0x000000FF; header[25] = 0xFF000000;
  header[26] = 0x1000 | (cube ? 0x8 : 0);  // texture, complex
  header[27] = cube ? (0x200 | 0xFC00) : 0;  // cube map with all six faces
  Put(f, "DDS ", 4);
  Put(f, header, sizeof header);
  for (const Picture& face : faces)
    for (std::uint32_t c : face.rgb) PutU32(f, 0xFF000000u | c);
  return Finish(f);
}

// Samples the picture by nearest pixel into 45x45 and packs each pixel as 5 bits per channel, red
// highest with the top bit left 0. Bytes are stored little-endian and rows bottom-up. Rows are 90
// bytes padded to 92, because (45·2+3)&~3 rounds up to a multiple of four. Example: 0xFF8000
// becomes 31<<10 | 16<<5 | 0 = 0x7E00.
std::vector<std::uint8_t> Icon555(const Picture& p) {
  constexpr int kSize = 45, kRow = (kSize * 2 + 3) & ~3;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kRow) * kSize, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // x*width/45 picks the source column; for a 90-wide picture that is every second column.
      const std::uint32_t c = p.At(x * p.width / kSize, y * p.height / kSize);
      const std::uint16_t v = static_cast<std::uint16_t>(((static_cast<int>(R(c)) >> 3) << 10) |
                                                         ((static_cast<int>(G(c)) >> 3) << 5) |
                                                         (static_cast<int>(B(c)) >> 3));
      const std::size_t at = static_cast<std::size_t>(kSize - 1 - y) * kRow + x * 2;
      out[at] = v & 0xFF;
      out[at + 1] = v >> 8;
    }
  return out;
}

}  // namespace mediagen
