/*
 * Builds an SWF movie in memory as a byte string of tags. Background, DefineShape, Place and
 * ShowFrame each append one encoded tag to m_tags in call order. Write then wraps the tags with
 * the stage size in twips, the frame rate and the frame count that ShowFrame kept. Shape ids count
 * up from 1, so a shape must be defined before any Place names it.
 */
#include "SwfWriter.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

using swf::BitWriter;
using swf::SignedBits;
using swf::Twips;

SwfWriter::SwfWriter(int width, int height, double frameRate)
    : m_width(width), m_height(height), m_frameRate(frameRate) {}

void SwfWriter::Tag(int code, const swf::Bytes& body) {
  const swf::Bytes tag = swf::Tag(code, body);
  m_tags.insert(m_tags.end(), tag.begin(), tag.end());
}

void SwfWriter::Background(std::uint32_t rgb) {
  BitWriter w;
  w.Rgb(rgb);
  Tag(9, w.bytes);
}

int SwfWriter::DefineShape(const std::vector<SwfPath>& paths, bool fill, std::uint32_t fillRgb, double lineWidth,
                           std::uint32_t lineRgb) {
  const int id = m_nextId++;
  // The bounds start at zero, so the shape's rectangle always includes its origin; padding by the
  // line width keeps strokes inside it.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const SwfPath& path : paths)
    for (const SwfPoint& p : path.points) {
      minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
    }
  const double pad = lineWidth;
  BitWriter w;
  w.U16(static_cast<std::uint16_t>(id));
  swf::Rect(w, Twips(minX - pad), Twips(maxX + pad), Twips(minY - pad), Twips(maxY + pad));
  w.U8(fill ? 1 : 0);
  if (fill) { w.U8(0); w.Rgb(fillRgb); }
  const bool stroke = lineWidth > 0;
  w.U8(stroke ? 1 : 0);
  if (stroke) { w.U16(static_cast<std::uint16_t>(Twips(lineWidth))); w.Rgb(lineRgb); }
  w.Bits(fill ? 1 : 0, 4);
  w.Bits(stroke ? 1 : 0, 4);
  bool first = true;
  for (const SwfPath& path : paths) {
    if (path.points.empty()) continue;
    // style change: move to the first point (and pick the styles once)
    std::int32_t cx = Twips(path.points[0].x), cy = Twips(path.points[0].y);
    // This first bit marks a non-edge (style change) record.
    w.Bits(0, 1);
    w.Bits(0, 1);                               // new styles
    // Styles are picked only on the first path; later paths just move and keep drawing with the
    // same fill and line.
    w.Bits(first && stroke ? 1 : 0, 1);         // line style
    w.Bits(first && fill ? 1 : 0, 1);           // fill style 1
    w.Bits(0, 1);                               // fill style 0
    w.Bits(1, 1);                               // move to
    // The move uses absolute twips, with the field width set by the wider of the two coordinates.
    const int mb = std::max(SignedBits(cx), SignedBits(cy));
    w.Bits(mb, 5);
    w.Signed(cx, mb); w.Signed(cy, mb);
    if (first && fill) w.Bits(1, 1);
    if (first && stroke) w.Bits(1, 1);
    first = false;
    std::vector<SwfPoint> pts = path.points;
    if (path.closed) pts.push_back(path.points[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const std::int32_t nx = Twips(pts[i].x), ny = Twips(pts[i].y);
      // Edges carry deltas between rounded absolute points, so rounding never accumulates along a
      // path; zero-length deltas are dropped.
      const std::int32_t dx = nx - cx, dy = ny - cy;
      cx = nx; cy = ny;
      if (dx == 0 && dy == 0) continue;
      // At least 2, because the 4-bit field stores the width minus 2.
      const int nb = std::max({SignedBits(dx), SignedBits(dy), 2});
      w.Bits(1, 1); w.Bits(1, 1);  // edge, straight
      w.Bits(nb - 2, 4);
      w.Bits(1, 1);                // general line
      w.Signed(dx, nb); w.Signed(dy, nb);
    }
  }
  w.Bits(0, 6);  // end of shape
  w.Align();
  Tag(2, w.bytes);
  return id;
}

void SwfWriter::Place(int depth, int shape, double x, double y, double scale, double angle, bool move) {
  const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
  swf::Matrix m;
  m.hasScale = true;
  // 16.16 fixed point: angle 0 and scale 1 give scale 65536 and rotation 0. The two rotate terms
  // take opposite signs, so together with the cosine terms they form a rotation.
  m.scaleX = m.scaleY = fixed(std::cos(angle) * scale);
  m.hasRotate = true;
  m.rotate0 = fixed(std::sin(angle) * scale);
  m.rotate1 = -m.rotate0;
  m.translateX = Twips(x);
  m.translateY = Twips(y);
  // When move is set, -1 is passed instead of the shape id.
  const swf::Bytes tag = swf::Place(depth, move ? -1 : shape, m);
  m_tags.insert(m_tags.end(), tag.begin(), tag.end());
}

bool SwfWriter::Write(const std::string& path) const {
  return swf::WriteFile(path, swf::Movie(Twips(m_width), Twips(m_height), m_frameRate, m_frames, m_tags));
}

}  // namespace mediagen
