#include "SwfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mediagen {
namespace {

class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      m_acc = static_cast<std::uint8_t>((m_acc << 1) | ((value >> i) & 1));
      if (++m_used == 8) Flush();
    }
  }
  void Signed(std::int32_t value, int count) { Bits(static_cast<std::uint32_t>(value) & ((1u << count) - 1), count); }
  void Align() {
    if (m_used) {
      m_acc = static_cast<std::uint8_t>(m_acc << (8 - m_used));
      Flush();
    }
  }
  void U8(std::uint8_t v) { Align(); bytes.push_back(v); }
  void U16(std::uint16_t v) { U8(v & 0xFF); U8(v >> 8); }
  void Rgb(std::uint32_t c) { U8((c >> 16) & 0xFF); U8((c >> 8) & 0xFF); U8(c & 0xFF); }
  std::vector<std::uint8_t> bytes;

 private:
  void Flush() { bytes.push_back(m_acc); m_acc = 0; m_used = 0; }
  std::uint8_t m_acc = 0;
  int m_used = 0;
};

// Bits a signed value needs.
int SignedBits(std::int32_t v) {
  int n = 1;
  while (v < -(1 << (n - 1)) || v >= (1 << (n - 1))) ++n;
  return n;
}

void Rect(BitWriter& w, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
  const int n = std::max({SignedBits(x0), SignedBits(x1), SignedBits(y0), SignedBits(y1)});
  w.Bits(n, 5);
  w.Signed(x0, n); w.Signed(x1, n); w.Signed(y0, n); w.Signed(y1, n);
  w.Align();
}

std::int32_t Twips(double px) { return static_cast<std::int32_t>(std::lround(px * 20)); }

}  // namespace

SwfWriter::SwfWriter(int width, int height, double frameRate)
    : m_width(width), m_height(height), m_frameRate(frameRate) {}

void SwfWriter::Tag(int code, const std::vector<std::uint8_t>& body) {
  const auto put16 = [this](std::uint16_t v) { m_tags.push_back(v & 0xFF); m_tags.push_back(v >> 8); };
  if (body.size() < 63) {
    put16(static_cast<std::uint16_t>((code << 6) | body.size()));
  } else {
    put16(static_cast<std::uint16_t>((code << 6) | 63));
    const auto n = static_cast<std::uint32_t>(body.size());
    put16(n & 0xFFFF);
    put16(n >> 16);
  }
  m_tags.insert(m_tags.end(), body.begin(), body.end());
}

void SwfWriter::Background(std::uint32_t rgb) {
  BitWriter w;
  w.Rgb(rgb);
  Tag(9, w.bytes);
}

int SwfWriter::DefineShape(const std::vector<SwfPath>& paths, bool fill, std::uint32_t fillRgb, double lineWidth,
                           std::uint32_t lineRgb) {
  const int id = m_nextId++;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const SwfPath& path : paths)
    for (const SwfPoint& p : path.points) {
      minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
    }
  const double pad = lineWidth;
  BitWriter w;
  w.U16(static_cast<std::uint16_t>(id));
  Rect(w, Twips(minX - pad), Twips(maxX + pad), Twips(minY - pad), Twips(maxY + pad));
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
    w.Bits(0, 1);
    w.Bits(0, 1);                               // new styles
    w.Bits(first && stroke ? 1 : 0, 1);         // line style
    w.Bits(first && fill ? 1 : 0, 1);           // fill style 1
    w.Bits(0, 1);                               // fill style 0
    w.Bits(1, 1);                               // move to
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
      const std::int32_t dx = nx - cx, dy = ny - cy;
      cx = nx; cy = ny;
      if (dx == 0 && dy == 0) continue;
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
  BitWriter w;
  w.U8(static_cast<std::uint8_t>(0x04 | (move ? 0x01 : 0x02)));  // matrix, and a move or a new character
  w.U16(static_cast<std::uint16_t>(depth));
  if (!move) w.U16(static_cast<std::uint16_t>(shape));
  const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
  const std::int32_t sx = fixed(std::cos(angle) * scale), r0 = fixed(std::sin(angle) * scale);
  const std::int32_t r1 = -r0, sy = sx;
  w.Bits(1, 1);
  int nb = std::max(SignedBits(sx), SignedBits(sy));
  w.Bits(nb, 5); w.Signed(sx, nb); w.Signed(sy, nb);
  w.Bits(1, 1);
  nb = std::max(SignedBits(r0), SignedBits(r1));
  w.Bits(nb, 5); w.Signed(r0, nb); w.Signed(r1, nb);
  const std::int32_t tx = Twips(x), ty = Twips(y);
  nb = std::max(SignedBits(tx), SignedBits(ty));
  w.Bits(nb, 5); w.Signed(tx, nb); w.Signed(ty, nb);
  w.Align();
  Tag(26, w.bytes);
}

bool SwfWriter::Write(const std::string& path) const {
  BitWriter head;
  Rect(head, 0, Twips(m_width), 0, Twips(m_height));
  head.U16(static_cast<std::uint16_t>(std::lround(m_frameRate * 256)));
  head.U16(static_cast<std::uint16_t>(m_frames));
  std::vector<std::uint8_t> file = {'F', 'W', 'S', 6, 0, 0, 0, 0};
  file.insert(file.end(), head.bytes.begin(), head.bytes.end());
  file.insert(file.end(), m_tags.begin(), m_tags.end());
  file.push_back(0);  // end tag
  file.push_back(0);
  const auto size = static_cast<std::uint32_t>(file.size());
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace mediagen
