// DDS files: uncompressed layouts described by bit masks, DXT1 to DXT5, mip chains and cube maps.
#include <algorithm>
#include <bit>

#include "d3dx/image_bytes.h"
#include "d3dx/image_core.h"
#include "win/workstopcheck.h"

namespace d3dx {
namespace {

constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kPixelAlphaPixels = 0x1;
constexpr std::uint32_t kPixelAlpha = 0x2;
constexpr std::uint32_t kPixelFourCC = 0x4;
constexpr std::uint32_t kPixelRgb = 0x40;
constexpr std::uint32_t kPixelLuminance = 0x20000;
constexpr std::uint32_t kCaps2Cube = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;
constexpr std::uint32_t kCaps2FirstFace = 0x400;  // +X; the next five bits are -X, +Y, -Y, +Z, -Z

// Packs the first character into the lowest byte, matching how U32 reads the fourCC field.
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
         std::uint32_t(std::uint8_t(d)) << 24;
}

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
  // A zero mask gives shift 0 and bits 0.
  explicit Channel(std::uint32_t m = 0) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
  std::uint32_t Get(std::uint32_t p, std::uint32_t absent) const { return mask ? Widen((p & mask) >> shift, bits) : absent; }
};

struct MaskFormat {
  std::uint32_t bits;
  std::uint32_t r, g, b, a;
  D3DFORMAT format;
};

// Mask layouts with a Direct3D 8 name; anything else is still read through its masks.
constexpr MaskFormat kMaskFormats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8}, {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},            {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},        {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},           {16, 0xF00, 0xF0, 0xF, 0, D3DFMT_X4R4G4B4},
    {8, 0xE0, 0x1C, 0x3, 0, D3DFMT_R3G3B2},                    {16, 0xE0, 0x1C, 0x3, 0xFF00, D3DFMT_A8R3G3B2},
    {8, 0, 0, 0, 0xFF, D3DFMT_A8},
};

}  // namespace

HRESULT DecodeDds(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly) {
  ByteReader r(data, size);
  // 124 is the header-size field that follows the magic.
  if (r.U32(0) != kMagic || r.U32(4) != 124) return D3DXERR_INVALIDDATA;
  const std::uint32_t flags = r.U32(8);
  const std::uint32_t height = r.U32(12);
  const std::uint32_t width = r.U32(16);
  const std::uint32_t depth = r.U32(24);
  // Without the mip-count flag the file has one level.
  const std::uint32_t mipCount = (flags & kFlagMipCount) ? r.U32(28) : 1;
  const std::uint32_t pfFlags = r.U32(80);
  const std::uint32_t fourCC = r.U32(84);
  const std::uint32_t rgbBits = r.U32(88);
  const Channel red(r.U32(92)), green(r.U32(96)), blue(r.U32(100)), alpha(r.U32(104));
  const std::uint32_t caps2 = r.U32(112);
  if (!r.ok || width == 0 || height == 0 || !SizeAcceptable(width, height)) return D3DXERR_INVALIDDATA;
  if ((caps2 & kCaps2Volume) && depth > 1) return D3DXERR_INVALIDDATA;  // volume textures are not used here

  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::uint32_t texelBytes = 0;
  if (pfFlags & kPixelFourCC) {
    switch (fourCC) {
      case FourCC('D', 'X', 'T', '1'): format = D3DFMT_DXT1; break;
      case FourCC('D', 'X', 'T', '2'): format = D3DFMT_DXT2; break;
      case FourCC('D', 'X', 'T', '3'): format = D3DFMT_DXT3; break;
      case FourCC('D', 'X', 'T', '4'): format = D3DFMT_DXT4; break;
      case FourCC('D', 'X', 'T', '5'): format = D3DFMT_DXT5; break;
      default: return D3DXERR_INVALIDDATA;
    }
  } else if (pfFlags & (kPixelRgb | kPixelLuminance | kPixelAlpha)) {
    if (rgbBits != 8 && rgbBits != 16 && rgbBits != 24 && rgbBits != 32) return D3DXERR_INVALIDDATA;
    texelBytes = rgbBits / 8;
    // The alpha mask counts only when a pixel-format flag announces alpha.
    const std::uint32_t a = (pfFlags & (kPixelAlphaPixels | kPixelAlpha)) ? alpha.mask : 0;
    if (pfFlags & kPixelLuminance) {
      // For luminance the red mask holds the luminance; the format depends only on whether alpha
      // is present.
      format = a ? D3DFMT_A8L8 : D3DFMT_L8;
    } else {
      // Each bit count and mask combination appears once in kMaskFormats, so at most one entry
      // matches.
      for (const MaskFormat& m : kMaskFormats)
        if (m.bits == rgbBits && m.r == red.mask && m.g == green.mask && m.b == blue.mask && m.a == a) format = m.format;
      // Unnamed layouts are reported as 32-bit ARGB or XRGB but still read through their own
      // masks.
      if (format == D3DFMT_UNKNOWN) format = a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
  } else {
    return D3DXERR_INVALIDDATA;
  }

  const bool cube = caps2 & kCaps2Cube;
  if (cube && width != height) return D3DXERR_INVALIDDATA;
  // Clamps to between 1 and the full chain: a count of 0 gives 1, and 20 levels claimed for 256 x
  // 256 gives 9.
  const std::uint32_t levels = std::max<std::uint32_t>(1, std::min(mipCount, FullMipCount(width, height)));

  out = ImageFile{};
  out.kind = FileKind::Dds;
  out.format = format;
  out.width = width;
  out.height = height;
  out.mipLevels = levels;
  out.cube = cube;
  if (infoOnly) return S_OK;  // the header alone describes the file

  // Walk the layout first: every stored face and level must lie inside the file.
  struct Span { std::size_t offset, pitch; std::uint32_t w, h; };
  std::vector<std::vector<Span>> spans(cube ? 6 : 1);
  // Data starts after the 4-byte magic and the 124-byte header.
  std::size_t pos = 128;
  for (std::uint32_t face = 0; face < spans.size(); ++face) {
    // A face that is left out gets no spans and takes no space in the file.
    if (cube && !(caps2 & (kCaps2FirstFace << face))) continue;  // a face the file leaves out stays black
    for (std::uint32_t level = 0; level < levels; ++level) {
      const std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
      std::size_t pitch, rows;
      if (texelBytes == 0) {
        // DXT data comes in rows of 4 x 4 blocks: 10 x 6 DXT1 gives a pitch of 3 * 8 = 24 bytes
        // and 2 rows.
        pitch = std::size_t((w + 3) / 4) * BlockBytes(format);
        rows = (h + 3) / 4;
      } else {
        pitch = std::size_t(w) * texelBytes;
        rows = h;
      }
      // The min() keeps the subtraction from wrapping once pos is past size.
      if (pitch * rows > size - std::min(pos, size) || pos > size) return D3DXERR_INVALIDDATA;
      spans[face].push_back({pos, pitch, w, h});
      pos += pitch * rows;
    }
  }

  out.faces.resize(spans.size());
  if (texelBytes == 0) out.blocks.resize(spans.size());
  // A picture nobody wants any more is given up between bands of rows.
  win::WorkStopCheck band("dds band", kBandTexels, false);
  for (std::uint32_t face = 0; face < spans.size(); ++face) {
    for (std::uint32_t level = 0; level < levels; ++level) {
      const std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
      Image image(w, h, 0);
      // A missing face decodes as zeroed texels, plus zeroed blocks of the level's size when the
      // format is compressed.
      if (spans[face].empty()) {
        out.faces[face].push_back(std::move(image));
        if (texelBytes == 0)
          out.blocks[face].emplace_back(std::size_t((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(format), 0);
        continue;
      }
      const Span& s = spans[face][level];
      const std::uint8_t* src = data + s.offset;
      if (texelBytes == 0) {
        const std::uint32_t blockRows = (h + 3) / 4;
        // Each block row covers 4 * w texels, so for w = 256 a band is 262144 / 1024 = 256 block
        // rows.
        const std::uint32_t bandRows = std::uint32_t(std::max<std::uint64_t>(1, kBandTexels / (w * 4ull)));
        for (std::uint32_t by = 0; by < blockRows; by += bandRows) {
          const std::uint32_t count = std::min(bandRows, blockRows - by);
          DecodeDxtBlockRows(format, src, s.pitch, by, count, image);
          // No stop check is made after the last band.
          if (by + count < blockRows && band.Next(std::uint64_t(count) * 4 * w)) return E_ABORT;
        }
        // The raw blocks are kept alongside the decoded texels.
        out.blocks[face].emplace_back(src, src + s.pitch * ((h + 3) / 4));
      } else {
        const bool hasAlpha = (pfFlags & (kPixelAlphaPixels | kPixelAlpha)) != 0;
        for (std::uint32_t y = 0; y < h; ++y) {
          if (y > 0 && band.Next(w)) return E_ABORT;
          for (std::uint32_t x = 0; x < w; ++x) {
            // Uncompressed rows are packed tightly, w * texelBytes bytes apart.
            const std::uint8_t* p = src + y * s.pitch + std::size_t(x) * texelBytes;
            std::uint32_t v = 0;
            // Assembles the texel little-endian from texelBytes bytes.
            for (std::uint32_t i = 0; i < texelBytes; ++i) v |= std::uint32_t(p[i]) << (8 * i);
            const std::uint32_t a = hasAlpha ? alpha.Get(v, 0xFF) : 0xFF;
            if (pfFlags & kPixelLuminance) {
              // Luminance is copied into red, green and blue: 0x80 becomes 0x808080.
              image.at(x, y) = (a << 24) | red.Get(v, 0) * 0x010101u;
            } else {
              image.at(x, y) = (a << 24) | (red.Get(v, 0) << 16) | (green.Get(v, 0) << 8) | blue.Get(v, 0);
            }
          }
        }
      }
      out.faces[face].push_back(std::move(image));
    }
  }
  return S_OK;
}

}  // namespace d3dx
