// Pictures of the sample media: colourful procedural patterns in 0xRRGGBB pixels, top row first,
// and the writers of the picture files the media folders hold (BMP, TGA, DDS).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, top row first

  Picture(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h, 0) {}
  std::uint32_t& At(int x, int y) { return rgb[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// Colour helpers.
std::uint32_t Hsv(double hue, double saturation, double value);  // hue in turns
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t);
std::uint32_t AddGlow(std::uint32_t base, std::uint32_t glow, double amount);

// Patterns; t is a phase in turns so that animated ones loop.
Picture Plasma(int w, int h, double t);
Picture Kaleidoscope(int w, int h, double t);
Picture NeonGrid(int w, int h, double t);
Picture SunsetShapes(int w, int h);
Picture Checker(int w, int h);
// Grey heights of raised round tiles, for the normal-map computation.
Picture TileHeights(int w, int h);
// One face of a colourful nebula seen from inside a cube (face 0..5 as in a DDS cube map).
Picture NebulaFace(int size, int face);
// A frame of the spinning logo movie.
Picture SpinningLogo(int w, int h, double t);
// Lit stripes over a dark field, bars pulsing.
Picture Equalizer(int w, int h);

// Files. Each returns false when the file could not be written.
bool WriteBmp24(const std::string& path, const Picture& p);
// An 8-bit BMP with a palette of up to 256 colours made from the picture (it is quantised to a
// 6x7x6 colour cube).
bool WriteBmp8(const std::string& path, const Picture& p);
bool WriteTga24(const std::string& path, const Picture& p);
// A8R8G8B8 DDS; with six faces a cube map (all faces the same size, square).
bool WriteDds(const std::string& path, const std::vector<Picture>& faces, bool cube);
// The 45 x 45 16-bit (5-5-5) bottom-up pixels of a picture scaled down, rows padded to 4 bytes.
std::vector<std::uint8_t> Icon555(const Picture& p);

}  // namespace mediagen
