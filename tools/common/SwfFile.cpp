/*
 * Builds the bytes of an uncompressed SWF file. BitWriter packs fields into an accumulator byte,
 * most significant bit first, and aligns to a byte boundary before any byte-wide value, so bit
 * records such as Rect and WriteMatrix can be followed directly by plain integers. Tag wraps a
 * body in its header, Place builds the place-object tag, and Movie wraps the stage, frame rate,
 * frame count and tags in the signature header with the total length. WriteFile stores the result.
 */
#include "SwfFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace swf {

void BitWriter::Bits(std::uint32_t value, int count) {
  // Bits are emitted from bit count - 1 down to bit 0, so Bits(5, 3) appends 1, 0, 1.
  for (int i = count - 1; i >= 0; --i) {
    m_acc = static_cast<std::uint8_t>((m_acc << 1) | ((value >> i) & 1));
    if (++m_used == 8) Flush();
  }
}

void BitWriter::Align() {
  if (m_used) {
    // The partial byte is shifted up so its written bits stay at the top, with zero bits below.
    m_acc = static_cast<std::uint8_t>(m_acc << (8 - m_used));
    Flush();
  }
}

void BitWriter::U8(std::uint32_t v) {
  Align();
  bytes.push_back(static_cast<std::uint8_t>(v));
}

// The two halves are written little-endian.
void BitWriter::U16(std::uint32_t v) {
  U8(v & 0xFF);
  U8((v >> 8) & 0xFF);
}

void BitWriter::U32(std::uint32_t v) {
  U16(v & 0xFFFF);
  U16(v >> 16);
}

void BitWriter::Rgb(std::uint32_t rgb) {
  // The colour is written as red, green, blue, from 0x00RRGGBB.
  U8((rgb >> 16) & 0xFF);
  U8((rgb >> 8) & 0xFF);
  U8(rgb & 0xFF);
}

void BitWriter::Str(const std::string& s) {
  Align();
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(0);
}

void BitWriter::Put(const Bytes& b) {
  Align();
  bytes.insert(bytes.end(), b.begin(), b.end());
}

void BitWriter::Flush() {
  bytes.push_back(m_acc);
  m_acc = 0;
  m_used = 0;
}

int SignedBits(std::int32_t v) {
  int n = 1;
  while (v < -(1 << (n - 1)) || v >= (1 << (n - 1))) ++n;
  return n;
}

std::int32_t Twips(double pixels) { return static_cast<std::int32_t>(std::lround(pixels * 20)); }

void Rect(BitWriter& w, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
  // All four fields share the smallest width that holds each of them. A stage 6400 twips wide
  // needs 14 bits.
  const int n = std::max({SignedBits(x0), SignedBits(x1), SignedBits(y0), SignedBits(y1)});
  w.Align();
  w.Bits(static_cast<std::uint32_t>(n), 5);
  for (std::int32_t v : {x0, x1, y0, y1}) w.Signed(v, n);
  w.Align();
}

void WriteMatrix(BitWriter& w, const Matrix& m) {
  w.Align();
  w.Bits(m.hasScale ? 1 : 0, 1);
  if (m.hasScale) {
    const int n = std::max(SignedBits(m.scaleX), SignedBits(m.scaleY));
    w.Bits(static_cast<std::uint32_t>(n), 5);
    w.Signed(m.scaleX, n);
    w.Signed(m.scaleY, n);
  }
  w.Bits(m.hasRotate ? 1 : 0, 1);
  if (m.hasRotate) {
    const int n = std::max(SignedBits(m.rotate0), SignedBits(m.rotate1));
    w.Bits(static_cast<std::uint32_t>(n), 5);
    w.Signed(m.rotate0, n);
    w.Signed(m.rotate1, n);
  }
  // no translation takes no bits
  const int n = (m.translateX || m.translateY) ? std::max(SignedBits(m.translateX), SignedBits(m.translateY)) : 0;
  // With a width of zero, the two Signed calls below write no bits.
  w.Bits(static_cast<std::uint32_t>(n), 5);
  w.Signed(m.translateX, n);
  w.Signed(m.translateY, n);
  w.Align();
}

Bytes Tag(int code, const Bytes& body) {
  BitWriter w;
  // The short header keeps the length in the low six bits. For example, code 26 with a 10-byte
  // body gives (26 << 6) | 10 = 1674. The value 0x3F instead announces a 32-bit length.
  if (body.size() < 63) {
    w.U16(static_cast<std::uint32_t>(code << 6) | static_cast<std::uint32_t>(body.size()));
  } else {
    w.U16(static_cast<std::uint32_t>(code << 6) | 0x3F);
    w.U32(static_cast<std::uint32_t>(body.size()));
  }
  w.Put(body);
  return w.bytes;
}

Bytes Place(int depth, int character, const Matrix& m) {
  BitWriter w;
  w.U8(character >= 0 ? 0x06 : 0x05);  // a matrix, and a new character or a move
  w.U16(static_cast<std::uint32_t>(depth));
  if (character >= 0) w.U16(static_cast<std::uint32_t>(character));
  WriteMatrix(w, m);
  return Tag(26, w.bytes);
}

Bytes Movie(std::int32_t widthTwips, std::int32_t heightTwips, double frameRate, int frames, const Bytes& tags) {
  BitWriter movie;
  Rect(movie, 0, widthTwips, 0, heightTwips);
  // For example, 24 frames a second is stored as 24 x 256 = 6144.
  movie.U16(static_cast<std::uint32_t>(std::lround(frameRate * 256)));  // 8.8 fixed point
  movie.U16(static_cast<std::uint32_t>(frames));
  movie.Put(tags);
  movie.Put(Tag(0, {}));
  BitWriter file;
  for (std::uint8_t c : {'F', 'W', 'S'}) file.U8(c);
  file.U8(6);
  // The length counts the 8-byte header (3 signature bytes, 1 version byte, 4 length bytes) plus
  // the body.
  file.U32(static_cast<std::uint32_t>(8 + movie.bytes.size()));
  file.Put(movie.bytes);
  return file.bytes;
}

bool WriteFile(const std::string& path, const Bytes& file) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // The file is closed even after a short write. The result is true only when the write was
  // complete and the close succeeded.
  return std::fclose(f) == 0 && ok;
}

}  // namespace swf
