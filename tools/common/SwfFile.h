// The pieces of an uncompressed SWF file the build-time generators write: a bit writer, the
// rectangle, matrix and tag records, the place tag and the file around the tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swf {

using Bytes = std::vector<std::uint8_t>;

// Bit fields go most significant bit first; the byte-wide values start on a byte boundary.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count);
  // The low count bits of value's two's complement.
  void Signed(std::int32_t value, int count) { Bits(static_cast<std::uint32_t>(value), count); }
  void Align();
  void U8(std::uint32_t v);
  void U16(std::uint32_t v);
  void U32(std::uint32_t v);
  void Rgb(std::uint32_t rgb);
  void Str(const std::string& s);  // with its terminating NUL
  void Put(const Bytes& b);
  Bytes bytes;

 private:
  void Flush();
  std::uint8_t m_acc = 0;
  int m_used = 0;
};

// Bits a signed field needs to hold v.
int SignedBits(std::int32_t v);
std::int32_t Twips(double pixels);

void Rect(BitWriter& w, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);

// Scale and rotate-skew in 16.16 fixed point, translation in twips.
struct Matrix {
  bool hasScale = false;
  std::int32_t scaleX = 0, scaleY = 0;
  bool hasRotate = false;
  std::int32_t rotate0 = 0, rotate1 = 0;
  std::int32_t translateX = 0, translateY = 0;
};
void WriteMatrix(BitWriter& w, const Matrix& m);

// A tag: the short header for a body under 63 bytes, else the long one.
Bytes Tag(int code, const Bytes& body);
// Places character at depth, or with character < 0 moves what stands there, to the matrix.
Bytes Place(int depth, int character, const Matrix& m);
// The file: signature, version 6, length, the stage, frame rate, frame count, the tags and the
// end tag.
Bytes Movie(std::int32_t widthTwips, std::int32_t heightTwips, double frameRate, int frames, const Bytes& tags);

bool WriteFile(const std::string& path, const Bytes& file);

}  // namespace swf
