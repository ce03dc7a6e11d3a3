// A tiny SWF writer for the tests: bit-packed records, shapes, bitmaps, fonts, text, sprites and
// whole movies, plain or compressed.
#pragma once

#include <jpeglib.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace swftest {

using Bytes = std::vector<uint8_t>;

// Bits go out most significant first into m_cur, and each full byte is pushed onto out. Every
// byte-wise writer aligns first, padding a part byte with zero bits on the right, so bytes never
// straddle a bit field.
class BitWriter {
 public:
  // Writes the low n bits of v: UB(5, 3) then UB(1, 5) gives 101 then 00001, the byte 0xA1.
  void UB(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      m_cur = static_cast<uint8_t>((m_cur << 1) | ((v >> i) & 1));
      if (++m_bits == 8) Flush();
    }
  }
  // Two's complement cut to n bits, so SB(-1, 3) writes 111.
  void SB(int32_t v, int n) { UB(static_cast<uint32_t>(v), n); }
  void Align() {
    if (m_bits) {
      m_cur = static_cast<uint8_t>(m_cur << (8 - m_bits));
      Flush();
    }
  }
  void U8(uint8_t v) {
    Align();
    out.push_back(v);
  }
  // Little-endian: 0x1234 goes out as 0x34, 0x12.
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Put(const Bytes& b) {
    Align();
    out.insert(out.end(), b.begin(), b.end());
  }
  void Str(const std::string& s) {
    Align();
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  Bytes out;

 private:
  void Flush() {
    out.push_back(m_cur);
    m_cur = 0;
    m_bits = 0;
  }
  uint8_t m_cur = 0;
  int m_bits = 0;
};

// The smallest n whose signed range -2^(n-1) .. 2^(n-1)-1 holds v. Both 0 and -1 take 1; 6400
// takes 14, since 13 bits stop at 4095.
inline int BitsFor(int32_t v) {  // signed
  int n = 1;
  while (v < -(1 << (n - 1)) || v >= (1 << (n - 1))) ++n;
  return n;
}

// A 5-bit field size, then four fields of the widest one's size. The default stage of 6400 x 4800
// twips uses 14 bits each: 61 bits, padded to 8 bytes.
inline void Rect(BitWriter& w, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  int n = std::max({BitsFor(xmin), BitsFor(xmax), BitsFor(ymin), BitsFor(ymax)});
  w.Align();
  w.UB(n, 5);
  w.SB(xmin, n);
  w.SB(xmax, n);
  w.SB(ymin, n);
  w.SB(ymax, n);
  w.Align();
}

struct Matrix {
  double sx = 1, sy = 1, r0 = 0, r1 = 0;
  int32_t tx = 0, ty = 0;
};

inline Matrix Translate(int32_t tx, int32_t ty) { return {1, 1, 0, 0, tx, ty}; }
inline Matrix ScaleTranslate(double sx, double sy, int32_t tx, int32_t ty) { return {sx, sy, 0, 0, tx, ty}; }

// A field count and two signed fields of the smallest size that holds both.
inline void WritePair(BitWriter& w, int32_t x, int32_t y) {
  // Both zero writes only a count of 0, as the translation of an identity matrix does.
  int n = (x || y) ? std::max(BitsFor(x), BitsFor(y)) : 0;
  w.UB(n, 5);
  w.SB(x, n);
  w.SB(y, n);
}

inline void WriteMatrix(BitWriter& w, const Matrix& m) {
  w.Align();
  // Scale and rotation go in 16.16 fixed point, so 1.5 becomes 98304. Each part is written only
  // when it differs from the identity, so a plain translation is two zero flags and the pair.
  bool scale = m.sx != 1 || m.sy != 1;
  w.UB(scale, 1);
  if (scale) WritePair(w, static_cast<int32_t>(m.sx * 65536), static_cast<int32_t>(m.sy * 65536));
  bool rot = m.r0 != 0 || m.r1 != 0;
  w.UB(rot, 1);
  if (rot) WritePair(w, static_cast<int32_t>(m.r0 * 65536), static_cast<int32_t>(m.r1 * 65536));
  WritePair(w, m.tx, m.ty);
  w.Align();
}

// mult in 1/256, add in 0..255; with alpha when withAlpha.
inline void WriteCxform(BitWriter& w, std::array<int, 4> mult, std::array<int, 4> add, bool withAlpha) {
  w.Align();
  // Both the add and the multiply flags are set, and every field takes a fixed 10 bits, range -512
  // .. 511. That holds 256 and adds up to 255.
  w.UB(1, 1);
  w.UB(1, 1);
  int n = 10;
  w.UB(n, 4);
  int k = withAlpha ? 4 : 3;
  for (int i = 0; i < k; ++i) w.SB(mult[i], n);
  for (int i = 0; i < k; ++i) w.SB(add[i], n);
  w.Align();
}

struct Color {
  // Alpha defaults to opaque, so a three-value colour is solid.
  uint8_t r, g, b, a = 255;
};

// A short header packs the code above a 6-bit length. A body of 63 bytes or more, or forceLong,
// writes 0x3F there and a 32-bit length after it. ShowFrame, code 1 with no body, is the two bytes
// 0x40, 0x00.
inline Bytes Tag(uint16_t code, const Bytes& body, bool forceLong = false) {
  BitWriter w;
  if (body.size() < 63 && !forceLong) {
    w.U16(static_cast<uint16_t>((code << 6) | body.size()));
  } else {
    w.U16(static_cast<uint16_t>((code << 6) | 0x3F));
    w.U32(static_cast<uint32_t>(body.size()));
  }
  w.Put(body);
  return w.out;
}

// Shape records in absolute twips.
class ShapeWriter {
 public:
  // Version 0 writes no style arrays; version 3 and above adds alpha to every colour.
  explicit ShapeWriter(int version) : m_version(version) {}

  // Fill style arrays.
  void Solid(Color c) {
    m_styles.U8(0x00);
    ColorOut(m_styles, c);
    ++m_fills;
  }
  void Gradient(bool radial, const Matrix& m, const std::vector<std::pair<uint8_t, Color>>& stops) {
    m_styles.U8(radial ? 0x12 : 0x10);
    WriteMatrix(m_styles, m);
    // Two 2-bit fields written as zero, then the stop count in four bits, so only counts up to 15
    // are kept whole.
    m_styles.UB(0, 2);
    m_styles.UB(0, 2);
    m_styles.UB(static_cast<uint32_t>(stops.size()), 4);
    for (auto& [ratio, c] : stops) {
      m_styles.U8(ratio);
      ColorOut(m_styles, c);
    }
    ++m_fills;
  }
  // A type byte, the bitmap's character id and the matrix that maps bitmap pixels into the shape.
  void BitmapFill(uint16_t id, const Matrix& m, uint8_t type = 0x41) {
    m_styles.U8(type);
    m_styles.U16(id);
    WriteMatrix(m_styles, m);
    ++m_fills;
  }
  void Line(uint16_t width, Color c) {
    m_lines.push_back({width, c});
  }

  // Records: call after styles.
  void Begin() {
    // Runs once, at the first record or at Finish, so styles added after that are never written.
    if (m_begun) return;
    m_begun = true;
    if (m_version > 0) {
      m_rec.U8(static_cast<uint8_t>(m_fills));
      m_rec.Put(m_styles.out);
      m_rec.U8(static_cast<uint8_t>(m_lines.size()));
      for (auto& [wd, c] : m_lines) {
        m_rec.U16(wd);
        ColorOut(m_rec, c);
      }
    }
    m_rec.Align();
    // Style indexes are fixed at 4 bits, so every index given to Move must be below 16.
    m_rec.UB(kFillBits, 4);
    m_rec.UB(kLineBits, 4);
  }
  // Style change with move: fill0/fill1/line (-1 = unchanged).
  void Move(int32_t x, int32_t y, int fill0 = -1, int fill1 = -1, int line = -1) {
    Begin();
    // A style-change record: type bit 0, then the new-styles, line, fill1, fill0 and move flags.
    // Move is always on.
    m_rec.UB(0, 1);
    m_rec.UB(0, 1);  // new styles
    m_rec.UB(line >= 0, 1);
    m_rec.UB(fill1 >= 0, 1);
    m_rec.UB(fill0 >= 0, 1);
    m_rec.UB(1, 1);
    // Move coordinates are absolute and sized by BitsFor, so Move(0, 0) writes a size of 1 and two
    // 1-bit zeros.
    int n = std::max(BitsFor(x), BitsFor(y));
    m_rec.UB(n, 5);
    m_rec.SB(x, n);
    m_rec.SB(y, n);
    if (fill0 >= 0) m_rec.UB(fill0, kFillBits);
    if (fill1 >= 0) m_rec.UB(fill1, kFillBits);
    if (line >= 0) m_rec.UB(line, kLineBits);
    m_x = x;
    m_y = y;
  }
  void LineTo(int32_t x, int32_t y) {
    Begin();
    int32_t dx = x - m_x, dy = y - m_y;
    m_rec.UB(1, 1);
    m_rec.UB(1, 1);
    // The size is stored less 2, so at least 2 is used. From (0, 0) to (6400, 0), dx needs 14 bits
    // and 12 is written.
    int n = std::max({BitsFor(dx), BitsFor(dy), 2});
    m_rec.UB(n - 2, 4);
    m_rec.UB(1, 1);  // general line
    m_rec.SB(dx, n);
    m_rec.SB(dy, n);
    m_x = x;
    m_y = y;
  }
  void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    Begin();
    // The control point is relative to the current point, and the anchor is relative to the
    // control point.
    int32_t a = cx - m_x, b = cy - m_y, c = x - cx, d = y - cy;
    m_rec.UB(1, 1);
    m_rec.UB(0, 1);
    int n = std::max({BitsFor(a), BitsFor(b), BitsFor(c), BitsFor(d), 2});
    m_rec.UB(n - 2, 4);
    m_rec.SB(a, n);
    m_rec.SB(b, n);
    m_rec.SB(c, n);
    m_rec.SB(d, n);
    m_x = x;
    m_y = y;
  }
  void Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int fill1, int line = -1) {
    // fill0 is written as 0 and fill1 as given, then four edges run back to the start, leaving the
    // current point at (x0, y0).
    Move(x0, y0, 0, fill1, line);
    LineTo(x1, y0);
    LineTo(x1, y1);
    LineTo(x0, y1);
    LineTo(x0, y0);
  }
  Bytes Finish() {
    Begin();
    // An end record: type bit 0 and five clear flags.
    m_rec.UB(0, 6);
    m_rec.Align();
    return m_rec.out;
  }

 private:
  void ColorOut(BitWriter& w, Color c) {
    w.U8(c.r);
    w.U8(c.g);
    w.U8(c.b);
    // Alpha only from version 3, the version DefineShape tags as 32.
    if (m_version >= 3) w.U8(c.a);
  }
  static constexpr int kFillBits = 4, kLineBits = 4;
  int m_version;
  BitWriter m_styles;
  int m_fills = 0;
  std::vector<std::pair<uint16_t, Color>> m_lines;
  BitWriter m_rec;
  bool m_begun = false;
  int32_t m_x = 0, m_y = 0;
};

// Bounds default to 6400 x 4800 twips. The ShapeWriter needs the same version as this call so its
// colours match the tag.
inline Bytes DefineShape(uint16_t id, ShapeWriter& s, int version = 1, int32_t w = 6400, int32_t h = 4800) {
  BitWriter b;
  b.U16(id);
  Rect(b, 0, w, 0, h);
  b.Put(s.Finish());
  return Tag(version == 1 ? 2 : version == 2 ? 22 : 32, b.out);
}

// A rectangle in pixel units (x0, y0, x1, y1) of one solid colour.
inline Bytes RectShape(uint16_t id, int x0, int y0, int x1, int y1, Color c, int version = 1) {
  ShapeWriter s(version);
  s.Solid(c);
  // Twenty twips to a pixel: (10, 10, 50, 30) becomes (200, 200, 1000, 600).
  s.Rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20, 1);
  return DefineShape(id, s, version);
}

struct Place {
  uint16_t depth = 1;
  int character = -1;  // -1: none
  bool move = false;
  bool hasMatrix = false;
  Matrix matrix;
  bool hasCx = false;
  // Multiply terms are in 1/256, so 256 leaves a channel unchanged.
  std::array<int, 4> mult{256, 256, 256, 256}, add{0, 0, 0, 0};
  int clipDepth = 0;
};

inline Bytes PlaceObject2(const Place& p) {
  BitWriter b;
  // Each flag announces one field, and the fields follow in this same order below.
  uint8_t flags = (p.move ? 0x01 : 0) | (p.character >= 0 ? 0x02 : 0) | (p.hasMatrix ? 0x04 : 0) |
                  (p.hasCx ? 0x08 : 0) | (p.clipDepth ? 0x40 : 0);
  b.U8(flags);
  b.U16(p.depth);
  if (p.character >= 0) b.U16(static_cast<uint16_t>(p.character));
  if (p.hasMatrix) WriteMatrix(b, p.matrix);
  if (p.hasCx) WriteCxform(b, p.mult, p.add, true);
  if (p.clipDepth) b.U16(static_cast<uint16_t>(p.clipDepth));
  return Tag(26, b.out);
}

// Always writes a matrix, the identity by default.
inline Bytes PlaceNew(uint16_t character, uint16_t depth, Matrix m = {}) {
  Place p;
  p.character = character;
  p.depth = depth;
  p.hasMatrix = true;
  p.matrix = m;
  return PlaceObject2(p);
}

inline Bytes PlaceObject1(uint16_t character, uint16_t depth, Matrix m) {
  BitWriter b;
  b.U16(character);
  b.U16(depth);
  WriteMatrix(b, m);
  return Tag(4, b.out);
}

// With no character and the move flag set, this changes the matrix of what already sits at depth.
inline Bytes MoveTo(uint16_t depth, Matrix m) {
  Place p;
  p.depth = depth;
  p.move = true;
  p.hasMatrix = true;
  p.matrix = m;
  return PlaceObject2(p);
}

inline Bytes RemoveObject2(uint16_t depth) {
  BitWriter b;
  b.U16(depth);
  return Tag(28, b.out);
}

inline Bytes RemoveObject(uint16_t character, uint16_t depth) {
  BitWriter b;
  b.U16(character);
  b.U16(depth);
  return Tag(5, b.out);
}

inline Bytes ShowFrame() { return Tag(1, {}); }
inline Bytes End() { return Tag(0, {}); }
// A DoAction tag whose body is one action byte followed by the zero that ends the list.
inline Bytes StopAction() { return Tag(12, {0x07, 0x00}); }
inline Bytes Background(Color c) { return Tag(9, {c.r, c.g, c.b}); }

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes DefineSprite(uint16_t id, uint16_t frames, const Bytes& tags) {
  BitWriter b;
  b.U16(id);
  b.U16(frames);
  b.Put(tags);
  // A sprite's tags end with their own End tag, apart from the movie's.
  b.Put(End());
  return Tag(39, b.out);
}

inline Bytes Compress(const Bytes& in) {
  // compressBound gives room for the worst case; the buffer is then cut to the size compress
  // reports.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  Bytes out(size);
  compress(out.data(), &size, in.data(), static_cast<uLong>(in.size()));
  out.resize(size);
  return out;
}

// A whole movie: header, the tags, an End tag. Stage in pixels.
inline Bytes Movie(const Bytes& tags, bool compressed = false, int stageW = 320, int stageH = 240,
                   uint16_t rate = 0x0C00, uint16_t frames = 1, uint8_t version = 6) {
  BitWriter body;
  Rect(body, 0, stageW * 20, 0, stageH * 20);
  // The rate is 8.8 fixed point, so 0x0C00 is 12 frames a second.
  body.U16(rate);
  body.U16(frames);
  body.Put(tags);
  body.Put(End());
  // The length counts the 8-byte header and the uncompressed body, even when the body is stored
  // compressed.
  uint32_t length = static_cast<uint32_t>(8 + body.out.size());
  BitWriter file;
  file.U8(compressed ? 'C' : 'F');
  file.U8('W');
  file.U8('S');
  file.U8(version);
  file.U32(length);
  // Only what follows the 8 header bytes is compressed; the signature then starts with C instead
  // of F.
  file.Put(compressed ? Compress(body.out) : body.out);
  return file.out;
}

// Lossless bitmaps.
inline Bytes DefineBitsLossless(uint16_t id, bool alpha, uint8_t format, uint16_t w, uint16_t h,
                                const Bytes& raw, int colours = 0) {
  BitWriter b;
  b.U16(id);
  b.U8(format);
  b.U16(w);
  b.U16(h);
  // Format 3 stores its colour table size less one, so 256 colours is written as 255.
  if (format == 3) b.U8(static_cast<uint8_t>(colours - 1));
  b.Put(Compress(raw));
  return Tag(alpha ? 36 : 20, b.out, true);
}

// JPEG of a w x h picture of RGB triples.
inline Bytes EncodeJpeg(int w, int h, const Bytes& rgb, int quality = 95) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // rgb must hold w * h * 3 bytes, rows top to bottom.
    JSAMPROW row = const_cast<JSAMPLE*>(rgb.data() + c.next_scanline * w * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocated mem itself; it is copied out and released with free.
  Bytes out(mem, mem + size);
  free(mem);
  return out;
}

inline Bytes SolidRgb(int w, int h, Color c) {
  Bytes rgb;
  for (int i = 0; i < w * h; ++i) {
    rgb.push_back(c.r);
    rgb.push_back(c.g);
    rgb.push_back(c.b);
  }
  return rgb;
}

// A font whose glyphs are given as shape records (version 0 shapes in a 1024 em).
struct Glyph {
  uint16_t code;
  Bytes shape;
  int16_t advance;
};

// A glyph that fills the box (x0, y0)-(x1, y1) of the em square (y up is negative).
inline Bytes BoxGlyph(int x0, int y0, int x1, int y1) {
  ShapeWriter s(0);
  s.Rectangle(x0, y0, x1, y1, 1);
  return s.Finish();
}

inline Bytes DefineFont2(uint16_t id, const std::string& name, const std::vector<Glyph>& glyphs,
                         int16_t ascent = 800, int16_t descent = 224) {
  BitWriter b;
  b.U16(id);
  b.U8(0x80 | 0x04);  // layout, wide codes
  b.U8(1);
  b.U8(static_cast<uint8_t>(name.size()));
  for (char ch : name) b.U8(static_cast<uint8_t>(ch));
  b.U16(static_cast<uint16_t>(glyphs.size()));
  // Offsets count from the start of the offset table: one 16-bit entry per glyph plus the
  // code-table offset. Two glyphs of 10 bytes give 6 and 16, and the code table at 26.
  uint32_t table = static_cast<uint32_t>(glyphs.size() * 2 + 2);
  uint32_t at = table;
  for (const auto& g : glyphs) {
    b.U16(static_cast<uint16_t>(at));
    at += static_cast<uint32_t>(g.shape.size());
  }
  b.U16(static_cast<uint16_t>(at));  // code table
  for (const auto& g : glyphs) b.Put(g.shape);
  // Codes take 16 bits because of the wide-codes flag.
  for (const auto& g : glyphs) b.U16(g.code);
  b.U16(static_cast<uint16_t>(ascent));
  b.U16(static_cast<uint16_t>(descent));
  // Leading 0, then an advance per glyph and an empty bounds rectangle per glyph.
  b.U16(0);
  for (const auto& g : glyphs) b.U16(static_cast<uint16_t>(g.advance));
  for (size_t i = 0; i < glyphs.size(); ++i) Rect(b, 0, 0, 0, 0);
  b.U16(0);  // kerning
  return Tag(48, b.out);
}

inline Bytes DefineFont1(uint16_t id, const std::vector<Bytes>& shapes) {
  BitWriter b;
  b.U16(id);
  // The same offset scheme without the code-table entry: three shapes start at offset 6.
  uint32_t at = static_cast<uint32_t>(shapes.size() * 2);
  for (const auto& s : shapes) {
    b.U16(static_cast<uint16_t>(at));
    at += static_cast<uint32_t>(s.size());
  }
  for (const auto& s : shapes) b.Put(s);
  return Tag(10, b.out);
}

struct TextRun {
  uint16_t font;
  uint16_t height;  // twips
  Color color;
  int16_t x, y;     // twips
  std::vector<std::pair<uint32_t, int32_t>> glyphs;  // index, advance (twips)
};

inline Bytes DefineText(uint16_t id, const std::vector<TextRun>& runs, bool withAlpha = false, Matrix m = {}) {
  BitWriter b;
  b.U16(id);
  Rect(b, 0, 6400, 0, 4800);
  WriteMatrix(b, m);
  // Fixed widths: glyph indexes must be below 256, and advances must fit in signed 16 bits.
  int glyphBits = 8, advanceBits = 16;
  b.U8(static_cast<uint8_t>(glyphBits));
  b.U8(static_cast<uint8_t>(advanceBits));
  for (const auto& r : runs) {
    // A style record with every field present: font, colour, x, y and height follow in that order.
    b.U8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);
    b.U16(r.font);
    b.U8(r.color.r);
    b.U8(r.color.g);
    b.U8(r.color.b);
    if (withAlpha) b.U8(r.color.a);
    b.U16(static_cast<uint16_t>(r.x));
    b.U16(static_cast<uint16_t>(r.y));
    b.U16(r.height);
    // The glyph count takes one byte; the bit-packed entries are aligned after the last one.
    b.U8(static_cast<uint8_t>(r.glyphs.size()));
    for (auto& [idx, adv] : r.glyphs) {
      b.UB(idx, glyphBits);
      b.SB(adv, advanceBits);
    }
    b.Align();
  }
  b.U8(0);
  // Tag 33 when colours carry alpha, 11 otherwise.
  return Tag(withAlpha ? 33 : 11, b.out);
}

struct EditText {
  int32_t x0 = 0, y0 = 0, x1 = 6400, y1 = 4800;
  int font = -1;  // -1: system font
  uint16_t height = 400;
  Color color{0, 0, 0, 255};
  std::string variable;
  std::string text;  // initial text
  bool outlines = false;
  bool multiline = true;
  bool wordWrap = false;
  bool html = false;
};

inline Bytes DefineEditText(uint16_t id, const EditText& e) {
  BitWriter b;
  b.U16(id);
  Rect(b, e.x0, e.x1, e.y0, e.y1);
  // 0x80 is set only with initial text and 0x01 only with a font, matching the fields written
  // below. 0x08 and 0x04 are always set, and the colour is always written.
  uint8_t f1 = (e.text.empty() ? 0 : 0x80) | (e.wordWrap ? 0x40 : 0) | (e.multiline ? 0x20 : 0) | 0x08 | 0x04 |
               (e.font >= 0 ? 0x01 : 0);
  uint8_t f2 = (e.html ? 0x02 : 0) | (e.outlines ? 0x01 : 0);
  b.U8(f1);
  b.U8(f2);
  // With the system font (-1), neither the font id nor the height is written.
  if (e.font >= 0) b.U16(static_cast<uint16_t>(e.font));
  if (e.font >= 0) b.U16(e.height);
  b.U8(e.color.r);
  b.U8(e.color.g);
  b.U8(e.color.b);
  b.U8(e.color.a);
  // The variable name is always written; an empty one is just its terminating zero.
  b.Str(e.variable);
  if (!e.text.empty()) b.Str(e.text);
  return Tag(37, b.out);
}

// Writes bytes to a file under the test's temporary folder and returns its path.
inline std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  // One folder per process id under the system temp directory. A file of the same name is
  // overwritten, and nothing here removes the folder.
  auto dir = std::filesystem::temp_directory_path() / ("velmora_swf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

}  // namespace swftest

namespace swftest {

// Splits a whole JPEG into the separate tables (DQT, DHT) and the image that uses them, as
// DefineBits with JPEGTables stores them.
inline std::pair<Bytes, Bytes> SplitJpeg(const Bytes& full) {
  Bytes tables{0xFF, 0xD8}, image{0xFF, 0xD8};
  size_t i = 2;
  // Walks the segments after the start marker. The second byte is the marker code and a big-endian
  // length counting itself follows, so a segment of length 67 takes 69 bytes.
  while (i + 4 <= full.size()) {
    uint8_t marker = full[i + 1];
    // At start-of-scan, the rest of the file, scan data and end marker included, goes to the
    // image.
    if (marker == 0xDA) {
      image.insert(image.end(), full.begin() + i, full.end());
      break;
    }
    size_t len = (full[i + 2] << 8) | full[i + 3];
    // Quantisation and Huffman tables go to tables; every other segment stays with the image.
    Bytes& to = (marker == 0xDB || marker == 0xC4) ? tables : image;
    to.insert(to.end(), full.begin() + i, full.begin() + i + 2 + len);
    i += 2 + len;
  }
  // The tables stream gets its own end marker.
  tables.push_back(0xFF);
  tables.push_back(0xD9);
  return {tables, image};
}

inline Bytes JpegTag(uint16_t code, uint16_t id, const Bytes& jpeg, const Bytes* alpha = nullptr) {
  BitWriter b;
  b.U16(id);
  // Code 35 puts the JPEG size first, which tells where the compressed alpha that follows begins.
  if (code == 35) b.U32(static_cast<uint32_t>(jpeg.size()));
  b.Put(jpeg);
  if (alpha) b.Put(Compress(*alpha));
  return Tag(code, b.out, true);
}

// A rectangle (pixels) filled with bitmap id, each bitmap pixel drawn pixelSize screen pixels.
inline Bytes BitmapRect(uint16_t shapeId, uint16_t bitmapId, int x0, int y0, int x1, int y1, double pixelSize,
                        uint8_t type = 0x43) {
  ShapeWriter s(1);
  // The fill matrix scales bitmap pixels to twips: pixelSize 2 gives a factor of 40, two screen
  // pixels per bitmap pixel. The translation puts the bitmap's corner at the rectangle's.
  s.BitmapFill(bitmapId, ScaleTranslate(pixelSize * 20, pixelSize * 20, x0 * 20, y0 * 20), type);
  s.Rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20, 1);
  return DefineShape(shapeId, s);
}

}  // namespace swftest
