// Bounded reading of SWF data: every read is checked against the end of the data it was given,
// so a lying length or count ends in an SWFFormatError instead of a read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace swf {

struct SWFFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SWFRect {
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // twips
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (twips)
struct SWFMatrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  SWFMatrix operator*(const SWFMatrix& inner) const;  // this applied after inner
};

struct SWFColor {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Channel' = clamp(channel * mult + add), mult 1.0 = 256 in the file.
struct SWFColorTransform {
  double mr = 1, mg = 1, mb = 1, ma = 1;
  double ar = 0, ag = 0, ab = 0, aa = 0;
  SWFColor Apply(SWFColor c) const;
  bool IsIdentity() const;
  SWFColorTransform operator*(const SWFColorTransform& inner) const;  // this applied after inner
};

class CSWFStream {
 public:
  CSWFStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  size_t Pos() const { return m_pos; }
  size_t Size() const { return m_size; }
  size_t Remaining() const { return m_size - m_pos; }
  const uint8_t* Data() const { return m_data; }

  uint8_t U8();
  uint16_t U16();
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32();
  const uint8_t* Bytes(size_t n);
  void Skip(size_t n) { Bytes(n); }
  void Seek(size_t pos);
  // NUL-terminated text; a missing NUL is a broken file.
  std::string String();
  // The next n bytes as a stream of their own; this stream moves past them.
  CSWFStream Sub(size_t n);

  uint32_t UB(int bits);
  int32_t SB(int bits);
  void Align() { m_bitsLeft = 0; }

  SWFRect Rect();
  SWFMatrix Matrix();
  SWFColorTransform ColorTransform(bool withAlpha);
  SWFColor Rgb();
  SWFColor Rgba();

 private:
  void Need(size_t n) const;

  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  uint8_t m_bitByte = 0;
  int m_bitsLeft = 0;
};

}  // namespace swf
