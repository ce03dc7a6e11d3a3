// mediagen <program folder>: writes the sample media into the default media folders.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DShowMakeMovieByVFW32.h"
#include "Painter.h"
#include "SwfWriter.h"

using namespace mediagen;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cleared by Check on any failed write; main keeps going through every file and reports the
// failure only in its exit status.
bool g_ok = true;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "mediagen: cannot write %s\n", what.c_str());
    g_ok = false;
  }
}

// ---- models

struct Vertex {
  // Position, normal and texture coordinates. WriteQmx writes the array as raw bytes, so this
  // member order is the file's vertex layout.
  float x, y, z, nx, ny, nz, u, v;
};

// A (2,3) torus knot swept with a round tube: smooth, colourful under any light.
void TorusKnot(std::vector<Vertex>& vertices, std::vector<std::uint16_t>& indices) {
  // The mesh is a grid of (rings+1)·(sides+1) = 1573 vertices, so all indices fit in 16 bits. The
  // last ring repeats the first ring's positions, and the last side repeats the first side, so
  // texture coordinates can reach their end values at the seams.
  const int rings = 120, sides = 12;
  const auto curve = [](double t, double& x, double& y, double& z) {
    // The curve circles the axis twice (angle 2t) while its radius and height swing three times
    // (3t).
    const double r = 2.0 + std::cos(3 * t);
    x = r * std::cos(2 * t);
    y = r * std::sin(2 * t);
    z = std::sin(3 * t);
  };
  for (int i = 0; i <= rings; ++i) {
    const double t = i * 2 * kPi / rings;
    double px, py, pz, qx, qy, qz;
    curve(t, px, py, pz);
    // The tangent comes from a short forward difference along the curve.
    curve(t + 0.01, qx, qy, qz);
    double tx = qx - px, ty = qy - py, tz = qz - pz;
    double tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    tx /= tl; ty /= tl; tz /= tl;
    // a frame around the tangent: t x (0, 0, 1), then the normal completing it
    double bx = ty, by = -tx, bz = 0;
    // The side vector is tangent × (0,0,1), normalised. The third axis, n0 = side × tangent,
    // completes an orthonormal frame around which the tube's ring of normals is swept.
    double bl = std::sqrt(bx * bx + by * by + bz * bz);
    bx /= bl; by /= bl; bz /= bl;
    const double nx0 = by * tz - bz * ty, ny0 = bz * tx - bx * tz, nz0 = bx * ty - by * tx;
    for (int j = 0; j <= sides; ++j) {
      const double a = j * 2 * kPi / sides;
      const double nx = std::cos(a) * bx + std::sin(a) * nx0;
      const double ny = std::cos(a) * by + std::sin(a) * ny0;
      const double nz = std::cos(a) * bz + std::sin(a) * nz0;
      const double tube = 0.45;
      // Vertices lie 0.45 out along each normal. u runs 0..4 along the knot, so the texture
      // repeats four times; v runs 0..1 around the tube.
      vertices.push_back({static_cast<float>(px + nx * tube), static_cast<float>(py + ny * tube),
                          static_cast<float>(pz + nz * tube), static_cast<float>(nx), static_cast<float>(ny),
                          static_cast<float>(nz), static_cast<float>(i * 4.0 / rings),
                          static_cast<float>(j / static_cast<double>(sides))});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      // Index of ring a, side b in the grid. Each quad becomes two triangles that share the
      // diagonal from (i,j) to (i+1,j+1).
      const auto k = [&](int a, int b) { return static_cast<std::uint16_t>(a * (sides + 1) + b); };
      indices.insert(indices.end(), {k(i, j), k(i + 1, j), k(i + 1, j + 1), k(i, j), k(i + 1, j + 1), k(i, j + 1)});
    }
}

// Writes the model in one pass, in the host's byte order. The order is an attribute range and a
// material, then the vertex and index counts and the raw vertex and 16-bit index arrays. It ends
// with the icon's byte count, the icon bytes and one final byte.
bool WriteQmx(const std::string& path, const std::vector<Vertex>& vertices, const std::vector<std::uint16_t>& indices,
              const std::vector<std::uint8_t>& icon) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const auto u32 = [f](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  const auto nv = static_cast<std::uint32_t>(vertices.size()), ni = static_cast<std::uint32_t>(indices.size());
  u32(1);  // one attribute range: id, first face, faces, first vertex, vertices
  // The single range, id 0, covers all ni/3 triangles and all nv vertices.
  u32(0); u32(0); u32(ni / 3); u32(0); u32(nv);
  u32(1);  // one material: diffuse, ambient, specular, emissive (r, g, b, a), power
  // Seventeen floats in the order the comment above gives: a pink diffuse, a purple ambient, a
  // white specular, a faint emissive and a power of 24.
  const float material[17] = {1.0f, 0.55f, 0.95f, 1.0f, 0.35f, 0.2f, 0.45f, 1.0f,
                              1.0f, 1.0f, 1.0f, 1.0f, 0.05f, 0.0f, 0.1f, 1.0f, 24.0f};
  std::fwrite(material, sizeof material, 1, f);
  u32(nv);
  u32(ni);
  std::fwrite(vertices.data(), sizeof(Vertex), vertices.size(), f);
  std::fwrite(indices.data(), 2, indices.size(), f);
  u32(static_cast<std::uint32_t>(icon.size()));
  std::fwrite(icon.data(), 1, icon.size(), f);
  const std::uint8_t cull = 1;
  std::fwrite(&cull, 1, 1, f);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

// A stellated octahedron (two crossed tetrahedra) as DXF 3DFACE entities.
bool WriteStarDxf(const std::string& path) {
  // Text mode, since DXF is a text format of alternating group-code and value lines.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nENTITIES\n");
  const double s = 3.0;
  // The two tetrahedra take alternate corners of a cube with half-side 3, so together they use all
  // eight corners.
  const double tetra[2][4][3] = {{{s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}},
                                 {{-s, -s, -s}, {-s, s, s}, {s, -s, s}, {s, s, -s}}};
  const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  for (const auto& t : tetra)
    for (const auto& face : faces) {
      std::fprintf(f, "0\n3DFACE\n8\n0\n");
      for (int k = 0; k < 4; ++k) {
        // A 3DFACE has four corners (group codes 10..13 for x, 20..23 for y, 30..33 for z). The
        // fourth corner repeats the third, making each face a triangle.
        const double* p = t[face[k < 3 ? k : 2]];
        std::fprintf(f, "1%d\n%.4f\n2%d\n%.4f\n3%d\n%.4f\n", k, p[0], k, p[1], k, p[2]);
      }
    }
  std::fprintf(f, "0\nENDSEC\n0\nEOF\n");
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

// ---- movie

bool WriteLogoMovie(const std::string& path) {
  // 48 frames at 24 per second make two seconds, with t stepping 1/48 from 0.
  constexpr int kWidth = 256, kHeight = 192, kFrames = 48;
  CDShowMakeMovieByVFW32 writer;
  writer.SetFramePerSec(24);
  if (!writer.CreateFileA(path.c_str(), kWidth, kHeight, nullptr)) return false;
  // Rows of BGR bytes padded to four bytes; 256·3 = 768 is already a multiple of four, so no
  // padding is added here.
  const int row = (kWidth * 3 + 3) & ~3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(row) * kHeight + 4, 0);
  bool ok = true;
  for (int frame = 0; frame < kFrames && ok; ++frame) {
    const Picture p = SpinningLogo(kWidth, kHeight, frame / static_cast<double>(kFrames));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t c = p.At(x, y);
        // Picture row y goes to buffer row kHeight-1-y, so the buffer is bottom-up, and channels
        // are stored blue first.
        std::uint8_t* d = &pixels[static_cast<std::size_t>(kHeight - 1 - y) * row + x * 3];
        d[0] = c & 0xFF; d[1] = (c >> 8) & 0xFF; d[2] = (c >> 16) & 0xFF;
      }
    // A non-zero return from WriteStream ends the loop; Close still runs once the file has been
    // created.
    ok = writer.WriteStream(reinterpret_cast<DWORD*>(pixels.data())) == 0;
  }
  writer.Close();
  return ok;
}

// ---- SWF

std::vector<SwfPoint> Star(int points, double outer, double inner) {
  std::vector<SwfPoint> out;
  // 2·points corners alternating between the outer and inner radius, starting straight up at -90
  // degrees because y points down.
  for (int i = 0; i < points * 2; ++i) {
    const double a = i * kPi / points - kPi / 2;
    const double r = i % 2 ? inner : outer;
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}

std::vector<SwfPoint> Circle(double r, int n = 32) {
  std::vector<SwfPoint> out;
  for (int i = 0; i < n; ++i) out.push_back({r * std::cos(i * 2 * kPi / n), r * std::sin(i * 2 * kPi / n)});
  return out;
}

bool WriteShapesSwf(const std::string& path) {
  // The stage is 320x240 at 24 frames per second. All shapes are defined before the first frame,
  // so their ids exist when placed.
  SwfWriter swf(320, 240, 24);
  swf.Background(0x0A0418);
  const int star = swf.DefineShape({{Star(5, 70, 30)}}, true, 0xFF2FA0, 4, 0xFFFFFF);
  // Two concentric circles stroked 5 wide with no fill form the ring.
  const int ring = swf.DefineShape({{Circle(100, 48)}, {Circle(88, 48)}}, false, 0, 5, 0x30F0FF);
  std::vector<SwfPath> bars;
  for (int i = 0; i < 8; ++i) {
    // Eight 24x16 bars, 40 apart, spanning x -140..164 around the shape's origin.
    const double x = -140 + i * 40;
    bars.push_back({{{x, -8}, {x + 24, -8}, {x + 24, 8}, {x, 8}}, true});
  }
  const int strip = swf.DefineShape(bars, true, 0xFFE040, 0, 0);
  const int dot = swf.DefineShape({{Circle(14, 16)}}, true, 0x40FF80, 2, 0xFFFFFF);
  constexpr int kFrames = 72;
  for (int frame = 0; frame < kFrames; ++frame) {
    const double t = frame / static_cast<double>(kFrames);
    // Frame 0 places each shape at its depth; later frames move what is already there.
    const bool move = frame > 0;
    // Depth sets the stacking: the ring is at the bottom, then the strip, then the star, with the
    // dots on top. The ring pulses ±15% and turns once in 72 frames, which is three seconds.
    swf.Place(1, ring, 160, 120, 1.0 + 0.15 * std::sin(t * 4 * kPi), t * 2 * kPi, move);
    swf.Place(2, strip, 160, 30 + 180 * t, 1.0, 0.0, move);
    swf.Place(3, star, 160, 120, 0.8 + 0.3 * std::sin(t * 2 * kPi), -t * 4 * kPi, move);
    for (int k = 0; k < 4; ++k) {
      const double a = t * 2 * kPi + k * kPi / 2;
      // The dots share one shape at depths 4..7, a quarter turn apart on an ellipse 120 by 85
      // pixels around the centre.
      swf.Place(4 + k, dot, 160 + 120 * std::cos(a), 120 + 85 * std::sin(a), 1.0, 0.0, move);
    }
    swf.ShowFrame();
  }
  return swf.Write(path);
}

// Strokes of the letters of a word on a 4 x 6 grid (x right, y down).
std::vector<SwfPath> Letter(char c, double x0, double unit) {
  using P = SwfPoint;
  std::vector<std::vector<P>> strokes;
  // Only the word's letters are defined; any other character yields no strokes. Strokes are open
  // paths, so O repeats its first point to close.
  switch (c) {
    case 'V': strokes = {{{0, 0}, {2, 6}, {4, 0}}}; break;
    case 'E': strokes = {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}; break;
    case 'L': strokes = {{{0, 0}, {0, 6}, {4, 6}}}; break;
    case 'M': strokes = {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}; break;
    case 'O': strokes = {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}; break;
    case 'R': strokes = {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}; break;
    case 'A': strokes = {{{0, 6}, {2, 0}, {4, 6}}, {{1, 4}, {3, 4}}}; break;
    default: break;
  }
  std::vector<SwfPath> out;
  for (const auto& s : strokes) {
    SwfPath path;
    path.closed = false;
    // Grid points are scaled by unit and shifted right by x0; y stays within 0..6 units.
    for (const P& p : s) path.points.push_back({x0 + p.x * unit, p.y * unit});
    out.push_back(path);
  }
  return out;
}

bool WriteTextSwf(const std::string& path) {
  SwfWriter swf(320, 240, 24);
  swf.Background(0x000000);
  const std::string word = "VELMORA";
  // Each letter is 4 units wide with a 2-unit gap, giving an advance of 36 pixels. width drops the
  // last gap: 36·7 - 12 = 240, so the first letter starts at x -120 and the word ends at +120.
  const double unit = 6.0, advance = 6 * unit;
  const double width = advance * word.size() - 2 * unit;
  std::vector<SwfPath> strokes;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Each letter is also lifted by 3 units, so the word spans y -18..18, centred on the shape's
    // origin.
    auto letter = Letter(word[i], i * advance - width / 2, unit);
    for (auto& s : letter)
      for (auto& p : s.points) p.y -= 3 * unit;
    strokes.insert(strokes.end(), letter.begin(), letter.end());
  }
  // The same strokes become three shapes, all moved together each frame: a wide violet glow, a
  // pink copy placed 3 pixels down and right, and a thin white core on top.
  const int glow = swf.DefineShape(strokes, false, 0, 9, 0x8020FF);
  const int core = swf.DefineShape(strokes, false, 0, 4, 0xFFFFFF);
  const int pink = swf.DefineShape(strokes, false, 0, 3, 0xFF40C0);
  constexpr int kFrames = 96;
  for (int frame = 0; frame < kFrames; ++frame) {
    const double t = frame / static_cast<double>(kFrames);
    // The scale pulses between 0.75 and 1.25 once per 96 frames (four seconds), while the tilt
    // wobbles ±0.05 radians twice.
    const double scale = 1.0 + 0.25 * std::sin(t * 2 * kPi);
    const bool move = frame > 0;
    swf.Place(1, glow, 160, 120, scale, 0.05 * std::sin(t * 4 * kPi), move);
    swf.Place(2, pink, 163, 123, scale, 0.05 * std::sin(t * 4 * kPi), move);
    swf.Place(3, core, 160, 120, scale, 0.05 * std::sin(t * 4 * kPi), move);
    swf.ShowFrame();
  }
  return swf.Write(path);
}

// The thumbnails of the two live texture slots: a lens (the live input) and a picture inside
// itself (the final output fed back).
Picture LiveThumbnail(bool finalOutput) {
  constexpr int kSize = 45;
  Picture p(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // dx and dy are measured from the centre pixel (22, 22).
      const double dx = x - kSize / 2.0 + 0.5, dy = y - kSize / 2.0 + 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      std::uint32_t c = Mix(0x100830, 0x301060, y / double(kSize));
      if (!finalOutput) {
        // The lens is a blue disc of radius 17 that darkens outward, with a dark pupil of radius
        // 9. A white rim about 2.4 pixels wide sits at radius 17, and a small glint sits up and
        // left of centre.
        if (r < 17) c = Mix(0x40F0FF, 0x1060A0, r / 17.0);
        if (r < 9) c = Mix(0x000000, 0x202060, r / 9.0);
        if (std::fabs(r - 17) < 1.2) c = 0xFFFFFF;
        if ((dx + 4) * (dx + 4) + (dy + 4) * (dy + 4) < 6) c = 0xFFFFFF;  // a glint
      } else {
        for (int k = 0; k < 4; ++k) {
          const double half = 19 - k * 5;
          // Four nested frames with half-widths 19, 14, 9 and 4, each about 2 pixels thick. |dy|
          // is stretched by 1.3, so they are wider than tall, and the hue steps down 0.12 turns
          // per frame inward.
          if (std::fabs(std::max(std::fabs(dx), std::fabs(dy) * 1.3) - half) < 1.0) c = Hsv(0.85 - k * 0.12, 0.8, 1.0);
        }
      }
      // Drawn last, over either picture: rows 0..5, columns 4..9.
      if (y < 6 && x > 3 && x < 10) c = 0xFF2040;  // the live mark
      p.At(x, y) = c;
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  // Either the program folder alone, or also the two thumbnail paths, which are written before the
  // media.
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: mediagen <program folder> [<live input bmp> <final output bmp>]\n");
    return 2;
  }
  if (argc == 4) {
    Check(WriteBmp24(argv[2], LiveThumbnail(false)), argv[2]);
    Check(WriteBmp24(argv[3], LiveThumbnail(true)), argv[3]);
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  // create_directories throws on failure instead of going through Check, which ends the run before
  // any media file is written.
  for (const char* folder : {"Movie", "SWF", "TEXT", "Picture", "Texture", "3DModel"}) fs::create_directories(root / folder);
  const auto at = [&](const char* folder, const char* name) { return (root / folder / name).string(); };

  // Textures: sorted by path they fill slots 0, 1, ... of the texture category.
  std::string p;
  // p is assigned inside the first argument and passed to Check by reference, so the message names
  // this file whichever argument is evaluated first.
  Check(WriteBmp24(p = at("Texture", "01_Plasma.bmp"), Plasma(256, 256, 0.0)), p);
  Check(WriteTga24(p = at("Texture", "02_Kaleidoscope.tga"), Kaleidoscope(256, 256, 0.1)), p);
  Check(WriteDds(p = at("Texture", "03_NeonGrid.dds"), {NeonGrid(256, 256, 0.0)}, false), p);
  Check(WriteBmp24(p = at("Texture", "04_Sunset.bmp"), SunsetShapes(256, 256)), p);
  Check(WriteBmp24(p = at("Texture", "05_Checker.bmp"), Checker(128, 128)), p);
  // BUMP_ and CUBE_ sort after the numbered names, because letters follow digits, so they take the
  // slots after 05.
  Check(WriteDds(p = at("Texture", "BUMP_Tiles.dds"), {TileHeights(256, 256)}, false), p);
  std::vector<Picture> faces;
  // Six 128x128 faces in the order NebulaFace numbers them, written as one cube map.
  for (int face = 0; face < 6; ++face) faces.push_back(NebulaFace(128, face));
  Check(WriteDds(p = at("Texture", "CUBE_Nebula.dds"), faces, true), p);

  // Pictures: at most 256 x 256 and more than 8 bits, or 8 bits with a palette.
  Check(WriteBmp24(p = at("Picture", "01_NeonCity.bmp"), NeonGrid(256, 192, 0.3)), p);
  Check(WriteBmp24(p = at("Picture", "02_Kaleidoscope.bmp"), Kaleidoscope(200, 200, 0.6)), p);
  // The only 8-bit picture; WriteBmp8 quantises it to the fixed colour cube.
  Check(WriteBmp8(p = at("Picture", "03_Equalizer.bmp"), Equalizer(256, 128)), p);

  // Models.
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
  TorusKnot(vertices, indices);
  // The model's icon is Kaleidoscope at 90x90, which Icon555 samples at every second pixel down to
  // 45x45.
  Check(WriteQmx(p = at("3DModel", "01_TorusKnot.qmx"), vertices, indices, Icon555(Kaleidoscope(90, 90, 0.3))), p);
  Check(WriteStarDxf(p = at("3DModel", "02_Star.dxf")), p);

  Check(WriteLogoMovie(p = at("Movie", "01_SpinningLogo.avi")), p);
  Check(WriteShapesSwf(p = at("SWF", "01_NeonShapes.swf")), p);
  Check(WriteTextSwf(p = at("TEXT", "01_Velmora.swf")), p);
  // Every file has been attempted by now; the status is 1 if any Check failed.
  return g_ok ? 0 : 1;
}
