// BMP files: 1, 4, 8, 16, 24 and 32 bits, colour tables, bottom-up and top-down rows,
// BI_RGB and BI_BITFIELDS; and the BMP writer behind D3DXSaveTextureToFile.
#include <bit>
#include <cstring>

#include "d3dx/image_bytes.h"
#include "d3dx/image_core.h"
#include "win/workstopcheck.h"

namespace d3dx {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// One colour channel described by a bit mask, widened to 8 bits.
struct MaskChannel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Example: mask 0x07E0 gives shift 5 and bits 6; a zero mask leaves both at 0.
  explicit MaskChannel(std::uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      bits = std::popcount(m);
    }
  }
  std::uint32_t Get(std::uint32_t pixel, std::uint32_t absent) const {
    // Returns absent when the mask is zero, which lets a missing alpha channel read as opaque
    // 0xFF.
    if (!mask) return absent;
    return Widen((pixel & mask) >> shift, bits);
  }
};

struct BitfieldLayout {
  MaskChannel r, g, b, a;
};

// Compares only the colour masks; callers check alpha separately.
bool MasksAre(const BitfieldLayout& l, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return l.r.mask == r && l.g.mask == g && l.b.mask == b;
}

}  // namespace

// A short read makes the ByteReader return 0 and clear file.ok, which is checked once after each
// group of header reads. All refusals come before out is assigned, so a rejected file leaves out
// untouched.
HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly) {
  ByteReader file(data, size);
  if (file.U16(0) != 0x4D42) return D3DXERR_INVALIDDATA;
  const std::uint32_t pixelOffset = file.U32(10);
  const std::uint32_t headerSize = file.U32(14);
  if (!file.ok) return D3DXERR_INVALIDDATA;

  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = kBiRgb, colorsUsed = 0;
  std::size_t paletteOffset = 0, paletteEntryBytes = 4;
  BitfieldLayout layout;
  bool haveMasks = false;
  // Core header fields are unsigned 16-bit values, so these files are always bottom-up and use
  // 3-byte palette entries.
  if (headerSize == 12) {  // OS/2 core header
    width = file.U16(18);
    height = file.U16(20);
    bits = file.U16(24);
    paletteEntryBytes = 3;
  } else if (headerSize >= 40) {
    width = file.I32(18);
    height = file.I32(22);
    bits = file.U16(28);
    compression = file.U32(30);
    colorsUsed = file.U32(46);
    if (compression == kBiBitfields) {
      // Masks follow a 40-byte header, or lie inside the larger V4/V5 headers (with alpha there).
      layout.r = MaskChannel(file.U32(54));
      layout.g = MaskChannel(file.U32(58));
      layout.b = MaskChannel(file.U32(62));
      // An alpha mask is read only when the header is large enough to hold one.
      if (headerSize >= 56) layout.a = MaskChannel(file.U32(66));
      haveMasks = true;
    }
  } else {
    return D3DXERR_INVALIDDATA;
  }
  // With BI_BITFIELDS and a 40-byte header, three 4-byte masks come before the palette: 14 + 40 +
  // 12 = 66.
  paletteOffset = 14 + std::size_t(headerSize) + (haveMasks && headerSize == 40 ? 12 : 0);
  if (!file.ok) return D3DXERR_INVALIDDATA;

  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || !SizeAcceptable(width, height)) return D3DXERR_INVALIDDATA;
  // Only BI_RGB, or BI_BITFIELDS at 16 or 32 bits, is accepted.
  if (compression != kBiRgb && !(compression == kBiBitfields && (bits == 16 || bits == 32)))
    return D3DXERR_INVALIDDATA;  // run-length and embedded JPEG/PNG bodies are not texture files here

  D3DFORMAT format;
  switch (bits) {
    case 1: case 4: case 8: format = D3DFMT_P8; break;
    case 16:
      // A 16-bit file without masks is read as 5-5-5 with the top bit ignored.
      if (!haveMasks) {
        layout = {MaskChannel(0x7C00), MaskChannel(0x03E0), MaskChannel(0x001F), MaskChannel(0)};
        format = D3DFMT_X1R5G5B5;
      } else if (MasksAre(layout, 0xF800, 0x07E0, 0x001F)) {
        format = D3DFMT_R5G6B5;
      } else if (layout.a.mask == 0x8000) {
        format = D3DFMT_A1R5G5B5;
      } else if (layout.a.mask == 0xF000) {
        format = D3DFMT_A4R4G4B4;
      } else {
        // Any other masks are still read through the layout; the format only records whether alpha
        // is present.
        format = layout.a.mask ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
      }
      break;
    case 24: format = D3DFMT_R8G8B8; break;
    case 32:
      // 32-bit BI_RGB has no alpha mask, so the top byte is ignored and texels come out opaque.
      if (!haveMasks) layout = {MaskChannel(0xFF0000), MaskChannel(0xFF00), MaskChannel(0xFF), MaskChannel(0)};
      format = layout.a.mask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
      break;
    default: return D3DXERR_INVALIDDATA;
  }

  // Every row must be in the file before anything is allocated.
  const std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes. Testing
  // pixelOffset first keeps size - pixelOffset from wrapping.
  if (pixelOffset > size || stride * std::uint64_t(height) > size - pixelOffset) return D3DXERR_INVALIDDATA;

  std::uint32_t palette[256] = {};
  if (bits <= 8) {
    const std::uint32_t maxColors = 1u << bits;
    // A colour count of 0 means the full 2^bits entries; for example, 256 at 8 bits.
    std::uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
    if (count > 256) return D3DXERR_INVALIDDATA;
    if (paletteOffset + std::uint64_t(count) * paletteEntryBytes > pixelOffset) {
      // Some writers put fewer entries than they claim; take what lies before the pixels.
      if (pixelOffset < paletteOffset) return D3DXERR_INVALIDDATA;
      count = std::uint32_t((pixelOffset - paletteOffset) / paletteEntryBytes);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = data + paletteOffset + i * paletteEntryBytes;
      // Entries are stored blue, green, red and forced opaque; indices past count read zeroed
      // entries, which is transparent black.
      palette[i] = 0xFF000000u | (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
    }
  }

  out = ImageFile{};
  out.kind = FileKind::Bmp;
  out.format = format;
  out.width = std::uint32_t(width);
  out.height = std::uint32_t(height);
  if (infoOnly) return S_OK;

  Image image(out.width, out.height);
  // A picture nobody wants any more is given up between bands of rows.
  win::WorkStopCheck band("bmp band", kBandTexels, false);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    // Band checks start after the first row and count the texels of each row.
    if (y > 0 && band.Next(out.width)) return E_ABORT;
    // A bottom-up file stores the last row first, so output row y comes from file row height - 1 -
    // y.
    const std::uint8_t* row = data + pixelOffset + stride * (topDown ? y : out.height - 1 - y);
    std::uint32_t* dst = &image.argb[std::size_t(y) * out.width];
    for (std::uint32_t x = 0; x < out.width; ++x) {
      switch (bits) {
        // The most significant bit is the leftmost pixel: x = 9 reads byte 1, bit 6.
        case 1: dst[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        // The high nibble holds the left pixel.
        case 4: dst[x] = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
        case 8: dst[x] = palette[row[x]]; break;
        case 24:
          dst[x] = 0xFF000000u | (std::uint32_t(row[3 * x + 2]) << 16) | (std::uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
          break;
        default: {
          const std::uint32_t p = bits == 16 ? LoadLE16(row + 2 * x) : LoadLE32(row + 4 * x);
          // A layout without an alpha mask gives opaque texels; a missing colour mask gives 0.
          dst[x] = (layout.a.Get(p, 0xFF) << 24) | (layout.r.Get(p, 0) << 16) | (layout.g.Get(p, 0) << 8) |
                   layout.b.Get(p, 0);
        }
      }
    }
  }
  // Gives a single face with a single level.
  out.faces.emplace_back().push_back(std::move(image));
  return S_OK;
}

std::vector<std::uint8_t> EncodeBmp(const Image& image, bool keepAlpha) {
  const std::uint32_t bits = keepAlpha ? 32 : 24;
  const std::uint32_t stride = ((image.width * bits + 31) / 32) * 4;
  const std::uint32_t imageBytes = stride * image.height;
  // 54 bytes is the 14-byte file header plus the 40-byte info header. Zero fill covers row padding
  // and header fields that are never written.
  std::vector<std::uint8_t> out(54 + std::size_t(imageBytes), 0);
  std::uint8_t* h = out.data();
  StoreLE16(h, 0x4D42);
  StoreLE32(h + 2, std::uint32_t(out.size()));
  StoreLE32(h + 10, 54);
  StoreLE32(h + 14, 40);
  StoreLE32(h + 18, image.width);
  StoreLE32(h + 22, image.height);  // positive: bottom-up
  StoreLE16(h + 26, 1);
  StoreLE16(h + 28, std::uint16_t(bits));
  StoreLE32(h + 30, kBiRgb);
  StoreLE32(h + 34, imageBytes);
  StoreLE32(h + 38, 2835);  // 72 dpi
  StoreLE32(h + 42, 2835);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Image rows are top row first, so y is written to file row height - 1 - y.
    std::uint8_t* row = h + 54 + std::size_t(stride) * (image.height - 1 - y);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.at(x, y);
      if (keepAlpha) {
        // A little-endian ARGB texel lands as blue, green, red, alpha, which is the BMP byte
        // order.
        StoreLE32(row + 4 * x, p);
      } else {
        // Without alpha, only blue, green and red are stored.
        row[3 * x] = std::uint8_t(p);
        row[3 * x + 1] = std::uint8_t(p >> 8);
        row[3 * x + 2] = std::uint8_t(p >> 16);
      }
    }
  }
  return out;
}

}  // namespace d3dx
