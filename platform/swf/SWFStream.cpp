/*
 * Reads SWF's little-endian integers, most-significant-first bit fields and fixed-point records
 * from a byte range, and combines matrices and colour transforms. Every byte read first drops any
 * half-used bit byte. Every read checks Need before it moves, so the position never passes the
 * end.
 */
#include "swf/SWFStream.h"

#include <algorithm>
#include <cstring>

namespace swf {

SWFMatrix SWFMatrix::operator*(const SWFMatrix& m) const {
  SWFMatrix r;
  // r maps a point as m does and then as this does; m's offset goes through this matrix's linear
  // part before this offset is added.
  r.a = a * m.a + c * m.b;
  r.b = b * m.a + d * m.b;
  r.c = a * m.c + c * m.d;
  r.d = b * m.c + d * m.d;
  r.tx = a * m.tx + c * m.ty + tx;
  r.ty = b * m.tx + d * m.ty + ty;
  return r;
}

static uint8_t ClampChannel(double v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

SWFColor SWFColorTransform::Apply(SWFColor c) const {
  return {ClampChannel(c.r * mr + ar), ClampChannel(c.g * mg + ag), ClampChannel(c.b * mb + ab),
          ClampChannel(c.a * ma + aa)};
}

bool SWFColorTransform::IsIdentity() const {
  return mr == 1 && mg == 1 && mb == 1 && ma == 1 && ar == 0 && ag == 0 && ab == 0 && aa == 0;
}

SWFColorTransform SWFColorTransform::operator*(const SWFColorTransform& in) const {
  SWFColorTransform r;
  // Applying inner and then this gives c*in.m + in.a, then times m plus a, so the multiplier is
  // in.m*m and the addend is in.a*m + a.
  r.mr = in.mr * mr;
  r.mg = in.mg * mg;
  r.mb = in.mb * mb;
  r.ma = in.ma * ma;
  r.ar = in.ar * mr + ar;
  r.ag = in.ag * mg + ag;
  r.ab = in.ab * mb + ab;
  r.aa = in.aa * ma + aa;
  return r;
}

void CSWFStream::Need(size_t n) const {
  // Written as a subtraction so that a huge n cannot wrap m_pos + n; this relies on m_pos never
  // passing m_size.
  if (n > m_size - m_pos) throw SWFFormatError("data ends inside a record");
}

uint8_t CSWFStream::U8() {
  Align();
  Need(1);
  return m_data[m_pos++];
}

uint16_t CSWFStream::U16() {
  Align();
  Need(2);
  uint16_t v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
  m_pos += 2;
  return v;
}

uint32_t CSWFStream::U32() {
  Align();
  Need(4);
  uint32_t v = static_cast<uint32_t>(m_data[m_pos]) | (static_cast<uint32_t>(m_data[m_pos + 1]) << 8) |
               (static_cast<uint32_t>(m_data[m_pos + 2]) << 16) |
               (static_cast<uint32_t>(m_data[m_pos + 3]) << 24);
  m_pos += 4;
  return v;
}

const uint8_t* CSWFStream::Bytes(size_t n) {
  Align();
  Need(n);
  const uint8_t* p = m_data + m_pos;
  m_pos += n;
  return p;
}

void CSWFStream::Seek(size_t pos) {
  if (pos > m_size) throw SWFFormatError("offset points past the end of its record");
  Align();
  m_pos = pos;
}

std::string CSWFStream::String() {
  Align();
  // Searches only up to the end of the data, then moves past the NUL as well as the text.
  const void* end = std::memchr(m_data + m_pos, 0, m_size - m_pos);
  if (!end) throw SWFFormatError("text without its end mark");
  size_t len = static_cast<const uint8_t*>(end) - (m_data + m_pos);
  std::string s(reinterpret_cast<const char*>(m_data + m_pos), len);
  m_pos += len + 1;
  return s;
}

CSWFStream CSWFStream::Sub(size_t n) {
  const uint8_t* p = Bytes(n);
  return CSWFStream(p, n);
}

uint32_t CSWFStream::UB(int bits) {
  uint32_t v = 0;
  for (int i = 0; i < bits; ++i) {
    // A new byte is taken only when the last one is used up, so consecutive bit fields share
    // bytes; m_pos already points past the byte being read.
    if (m_bitsLeft == 0) {
      Need(1);
      m_bitByte = m_data[m_pos++];
      m_bitsLeft = 8;
    }
    --m_bitsLeft;
    v = (v << 1) | ((m_bitByte >> m_bitsLeft) & 1u);
  }
  return v;
}

int32_t CSWFStream::SB(int bits) {
  if (bits == 0) return 0;
  uint32_t v = UB(bits);
  // Sign-extends from the field's top bit, so 4 bits of 1110 (14) become -2. A 32-bit field
  // already fills the word.
  if (bits < 32 && (v & (1u << (bits - 1)))) v |= ~0u << bits;
  return static_cast<int32_t>(v);
}

SWFRect CSWFStream::Rect() {
  Align();
  int n = static_cast<int>(UB(5));
  SWFRect r;
  r.xmin = SB(n);
  r.xmax = SB(n);
  r.ymin = SB(n);
  r.ymax = SB(n);
  Align();
  return r;
}

SWFMatrix CSWFStream::Matrix() {
  Align();
  SWFMatrix m;
  if (UB(1)) {
    int n = static_cast<int>(UB(5));
    // Scale and rotate-skew terms are 16.16 fixed point, so 65536 is 1.0; translations are whole
    // twips.
    m.a = SB(n) / 65536.0;
    m.d = SB(n) / 65536.0;
  }
  if (UB(1)) {
    int n = static_cast<int>(UB(5));
    m.b = SB(n) / 65536.0;
    m.c = SB(n) / 65536.0;
  }
  int n = static_cast<int>(UB(5));
  m.tx = SB(n);
  m.ty = SB(n);
  Align();
  return m;
}

SWFColorTransform CSWFStream::ColorTransform(bool withAlpha) {
  Align();
  bool hasAdd = UB(1) != 0;
  bool hasMult = UB(1) != 0;
  int n = static_cast<int>(UB(4));
  SWFColorTransform t;
  if (hasMult) {
    // Multipliers are 8.8 fixed point (256 is 1.0). Without alpha, ma and aa keep their identity
    // values.
    t.mr = SB(n) / 256.0;
    t.mg = SB(n) / 256.0;
    t.mb = SB(n) / 256.0;
    if (withAlpha) t.ma = SB(n) / 256.0;
  }
  if (hasAdd) {
    t.ar = SB(n);
    t.ag = SB(n);
    t.ab = SB(n);
    if (withAlpha) t.aa = SB(n);
  }
  Align();
  return t;
}

SWFColor CSWFStream::Rgb() {
  const uint8_t* p = Bytes(3);
  return {p[0], p[1], p[2], 255};
}

SWFColor CSWFStream::Rgba() {
  const uint8_t* p = Bytes(4);
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace swf
