/*
 * Describes the Direct3D formats this layer knows and converts pixel data between them and 8-bit
 * B,G,R,A byte order. FindFormat scans a fixed table, returning null for absent formats, which the
 * adapter checks treat as unavailable. The size helpers count in blocks of blockSize pixels, so
 * one formula covers plain and DXT formats. RowToBgra and RowFromBgra convert one row each way,
 * DecodeDxtBlockRow expands one row of compressed blocks into four pixel rows, and
 * DepthInternalFormat picks GL storage for depth surfaces.
 */
#include "d3d8/Formats.h"

#include <cstring>

namespace velmora::d3d8 {
namespace {

constexpr FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, 1, true, true, false, false, GlUpload::Bgra8},
    {D3DFMT_X8R8G8B8, 4, 1, false, true, false, false, GlUpload::Bgra8},
    {D3DFMT_R8G8B8, 3, 1, false, false, false, false, GlUpload::Bgra8},
    {D3DFMT_R5G6B5, 2, 1, false, true, false, false, GlUpload::Bgra8},
    {D3DFMT_X1R5G5B5, 2, 1, false, true, false, false, GlUpload::Bgra8},
    {D3DFMT_A1R5G5B5, 2, 1, true, true, false, false, GlUpload::Bgra8},
    {D3DFMT_A4R4G4B4, 2, 1, true, true, false, false, GlUpload::Bgra8},
    {D3DFMT_X4R4G4B4, 2, 1, false, false, false, false, GlUpload::Bgra8},
    {D3DFMT_L8, 1, 1, false, false, false, false, GlUpload::Bgra8},
    {D3DFMT_A8, 1, 1, true, false, false, false, GlUpload::Bgra8},
    {D3DFMT_A8L8, 2, 1, true, false, false, false, GlUpload::Bgra8},
    {D3DFMT_V8U8, 2, 1, false, false, false, false, GlUpload::Snorm8x2},
    {D3DFMT_Q8W8V8U8, 4, 1, true, false, false, false, GlUpload::Snorm8x4},
    {D3DFMT_V16U16, 4, 1, false, false, false, false, GlUpload::Snorm16x2},
    {D3DFMT_DXT1, 8, 4, true, false, false, false, GlUpload::Bgra8},
    {D3DFMT_DXT2, 16, 4, true, false, false, false, GlUpload::Bgra8},
    {D3DFMT_DXT3, 16, 4, true, false, false, false, GlUpload::Bgra8},
    {D3DFMT_DXT4, 16, 4, true, false, false, false, GlUpload::Bgra8},
    {D3DFMT_DXT5, 16, 4, true, false, false, false, GlUpload::Bgra8},
    {D3DFMT_D16, 2, 1, false, false, true, false, GlUpload::None},
    {D3DFMT_D16_LOCKABLE, 2, 1, false, false, true, false, GlUpload::None},
    {D3DFMT_D24X8, 4, 1, false, false, true, false, GlUpload::None},
    {D3DFMT_D32, 4, 1, false, false, true, false, GlUpload::None},
    {D3DFMT_D24S8, 4, 1, false, false, true, true, GlUpload::None},
    {D3DFMT_D24X4S4, 4, 1, false, false, true, true, GlUpload::None},
    {D3DFMT_D15S1, 2, 1, false, false, true, true, GlUpload::None},
};

// Expand5 and Expand6 copy a channel's top bits into the freed low bits so the full range reaches
// 255: 31 gives 248|7 = 255, 16 gives 128|4 = 132. Expand4 multiplies by 17, so 15 gives 255.
inline BYTE Expand5(UINT v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }
inline BYTE Expand6(UINT v) { return static_cast<BYTE>((v << 2) | (v >> 4)); }
inline BYTE Expand4(UINT v) { return static_cast<BYTE>(v * 17); }
inline WORD Load16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline void Store16(BYTE* p, UINT v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

// Blue in the low 5 bits, green in the middle 6, red in the top 5, written B,G,R with opaque
// alpha; 0xF800 gives 0,0,255,255.
void Colour565(WORD c, BYTE out[4]) {
  out[0] = Expand5(c & 31);
  out[1] = Expand6((c >> 5) & 63);
  out[2] = Expand5(c >> 11);
  out[3] = 255;
}

}  // namespace

const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const auto& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

// Width rounds up to whole blocks: with 4-pixel blocks of 8 bytes, width 10 takes (10+3)/4 = 3
// blocks, 24 bytes.
UINT RowPitch(const FormatInfo& info, UINT width) {
  return (width + info.blockSize - 1) / info.blockSize * info.blockBytes;
}
UINT RowCount(const FormatInfo& info, UINT height) { return (height + info.blockSize - 1) / info.blockSize; }
UINT LevelBytes(const FormatInfo& info, UINT width, UINT height) {
  return RowPitch(info, width) * RowCount(info, height);
}

// Writes n 4-byte pixels at d, reading each source pixel at its own size. A8R8G8B8 is already
// B,G,R,A in memory; formats without alpha get 255; formats with no case, such as bump, DXT and
// depth, come out zero.
void RowToBgra(const FormatInfo& info, const BYTE* s, BYTE* d, UINT n) {
  for (UINT i = 0; i < n; ++i, d += 4) {
    switch (info.format) {
      case D3DFMT_A8R8G8B8:
        std::memcpy(d, s + 4 * i, 4);
        break;
      case D3DFMT_X8R8G8B8:
        std::memcpy(d, s + 4 * i, 3);
        d[3] = 255;
        break;
      case D3DFMT_R8G8B8:
        std::memcpy(d, s + 3 * i, 3);
        d[3] = 255;
        break;
      case D3DFMT_R5G6B5:
        Colour565(Load16(s + 2 * i), d);
        break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: {
        const WORD c = Load16(s + 2 * i);
        d[0] = Expand5(c & 31);
        d[1] = Expand5((c >> 5) & 31);
        d[2] = Expand5((c >> 10) & 31);
        d[3] = (info.format == D3DFMT_X1R5G5B5 || (c & 0x8000)) ? 255 : 0;
        break;
      }
      case D3DFMT_A4R4G4B4:
      case D3DFMT_X4R4G4B4: {
        const WORD c = Load16(s + 2 * i);
        d[0] = Expand4(c & 15);
        d[1] = Expand4((c >> 4) & 15);
        d[2] = Expand4((c >> 8) & 15);
        d[3] = info.format == D3DFMT_X4R4G4B4 ? 255 : Expand4(c >> 12);
        break;
      }
      case D3DFMT_L8:
        d[0] = d[1] = d[2] = s[i];
        d[3] = 255;
        break;
      case D3DFMT_A8:
        d[0] = d[1] = d[2] = 0;
        d[3] = s[i];
        break;
      case D3DFMT_A8L8:
        d[0] = d[1] = d[2] = s[2 * i];
        d[3] = s[2 * i + 1];
        break;
      default:
        std::memset(d, 0, 4);
        break;
    }
  }
}

// The inverse of RowToBgra: channels lose their low bits, and formats with no case leave d
// untouched.
void RowFromBgra(const FormatInfo& info, const BYTE* s, BYTE* d, UINT n) {
  for (UINT i = 0; i < n; ++i, s += 4) {
    const UINT b = s[0], g = s[1], r = s[2], a = s[3];
    switch (info.format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8:
        std::memcpy(d + 4 * i, s, 4);
        break;
      case D3DFMT_R8G8B8:
        std::memcpy(d + 3 * i, s, 3);
        break;
      case D3DFMT_R5G6B5:
        Store16(d + 2 * i, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5:
        Store16(d + 2 * i, ((a >= 128 || info.format == D3DFMT_X1R5G5B5) ? 0x8000 : 0) | ((r >> 3) << 10) |
                               ((g >> 3) << 5) | (b >> 3));
        break;
      case D3DFMT_A4R4G4B4:
      case D3DFMT_X4R4G4B4:
        Store16(d + 2 * i, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        break;
      case D3DFMT_L8:
        // The weights sum to 256 and +128 rounds, so white maps to (255*256+128)>>8 = 255.
        d[i] = static_cast<BYTE>((r * 77 + g * 150 + b * 29 + 128) >> 8);
        break;
      case D3DFMT_A8:
        d[i] = static_cast<BYTE>(a);
        break;
      case D3DFMT_A8L8:
        d[2 * i] = static_cast<BYTE>((r * 77 + g * 150 + b * 29 + 128) >> 8);
        d[2 * i + 1] = static_cast<BYTE>(a);
        break;
      default:
        break;
    }
  }
}

// Decodes `across` side-by-side blocks into four BGRA rows, each block filling 16 bytes of each
// row; pitch is the byte step between rows. DXT1 blocks are 8 bytes of colour; the others put 8
// bytes of alpha first.
void DecodeDxtBlockRow(D3DFORMAT format, const BYTE* blocks, UINT across, BYTE* bgra, INT pitch) {
  const bool dxt1 = format == D3DFMT_DXT1;
  const bool explicitAlpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
  const UINT blockBytes = dxt1 ? 8 : 16;
  for (UINT bx = 0; bx < across; ++bx) {
    const BYTE* block = blocks + bx * blockBytes;
    const BYTE* colour = dxt1 ? block : block + 8;
    const WORD c0 = Load16(colour), c1 = Load16(colour + 2);
    BYTE pal[4][4];
    Colour565(c0, pal[0]);
    Colour565(c1, pal[1]);
    // Four-colour mode for non-DXT1 blocks and for DXT1 when c0 > c1: channel values 255 and 0
    // give (510+1)/3 = 170 and (255+1)/3 = 85.
    if (c0 > c1 || !dxt1) {
      for (int k = 0; k < 3; ++k) {
        pal[2][k] = static_cast<BYTE>((2 * pal[0][k] + pal[1][k] + 1) / 3);
        pal[3][k] = static_cast<BYTE>((pal[0][k] + 2 * pal[1][k] + 1) / 3);
      }
      pal[2][3] = pal[3][3] = 255;
    } else {
      for (int k = 0; k < 3; ++k) {
        pal[2][k] = static_cast<BYTE>((pal[0][k] + pal[1][k]) / 2);
        pal[3][k] = 0;
      }
      pal[2][3] = 255;
      pal[3][3] = 0;  // the transparent black of three-colour blocks
    }
    // DXT4 and DXT5 interpolate between two endpoint alphas: 255 and 0 give a first step of
    // (6*255+3)/7 = 219. When a0 <= a1 only four steps are made and the last two entries are 0 and
    // 255.
    BYTE alphas[8] = {};
    if (!dxt1 && !explicitAlpha) {
      alphas[0] = block[0];
      alphas[1] = block[1];
      if (alphas[0] > alphas[1]) {
        for (int k = 1; k < 7; ++k) alphas[k + 1] = static_cast<BYTE>(((7 - k) * alphas[0] + k * alphas[1] + 3) / 7);
      } else {
        for (int k = 1; k < 5; ++k) alphas[k + 1] = static_cast<BYTE>(((5 - k) * alphas[0] + k * alphas[1] + 2) / 5);
        alphas[6] = 0;
        alphas[7] = 255;
      }
    }
    std::uint64_t alphaBits = 0;
    for (int k = 0; k < 6; ++k) alphaBits |= static_cast<std::uint64_t>(block[2 + k]) << (8 * k);
    // Two bits per pixel, top-left pixel in the lowest bits, rows in order.
    const DWORD indices = colour[4] | (colour[5] << 8) | (colour[6] << 16) | (static_cast<DWORD>(colour[7]) << 24);
    for (UINT y = 0; y < 4; ++y) {
      BYTE* row = bgra + static_cast<std::ptrdiff_t>(y) * pitch + bx * 16;
      for (UINT x = 0; x < 4; ++x) {
        const UINT p = y * 4 + x;
        const BYTE* c = pal[(indices >> (2 * p)) & 3];
        row[4 * x + 0] = c[0];
        row[4 * x + 1] = c[1];
        row[4 * x + 2] = c[2];
        // DXT2 and DXT3 read a 4-bit alpha per pixel, low nibble first; DXT4 and DXT5 index the
        // interpolated table with 3-bit codes.
        if (dxt1)
          row[4 * x + 3] = c[3];
        else if (explicitAlpha)
          row[4 * x + 3] = Expand4((block[p / 2] >> (4 * (p & 1))) & 15);
        else
          row[4 * x + 3] = alphas[(alphaBits >> (3 * p)) & 7];
      }
    }
  }
}

// Every format not named, the stencil ones included, gets combined 24-bit depth with 8-bit
// stencil.
GLenum DepthInternalFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8:
    case D3DFMT_D32:
      return GL_DEPTH_COMPONENT24;
    default:
      return GL_DEPTH24_STENCIL8;
  }
}

}  // namespace velmora::d3d8
