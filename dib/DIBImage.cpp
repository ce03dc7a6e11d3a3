/*
 * Keeps one device-independent bitmap: the header and colour table in m_bmi, the pixels in
 * m_section, and a PALETTEENTRY copy in m_palette. Files and resources are read through a byte
 * reader into LoadFromBytes. It checks the headers and passes a plain 40-byte header with its
 * entries to CreateFromHeader, which allocates the zeroed pixels, copies what is present and
 * builds m_palette. CreateFromBitmap and CopyFrom also end in CreateFromHeader. Drawing turns the
 * bitmap into a DIBSurface and hands it to DIBBitBlt or DIBStretchBlt.
 */
#include "DIBImage.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "win/inputfile.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

constexpr WORD kBitmapFileType = 0x4D42;  // "BM"

// Builds 256 entries in this order: 10 fixed ones, 213 of the 6 x 6 x 6 = 216 level mixes after 3
// are left out, 23 greys, and 10 more fixed ones.
std::array<PALETTEENTRY, 256> MakeHalftoneTable() {
  std::array<PALETTEENTRY, 256> t{};
  int n = 0;
  auto add = [&](int r, int g, int b) {
    t[n++] = PALETTEENTRY{static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), 0};
  };
  static const int kFirst[10][3] = {{0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
                                    {128, 0, 0},   {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
                                    {192, 220, 192}, {240, 202, 166}};
  for (const auto& c : kFirst) add(c[0], c[1], c[2]);
  static const int kLevels[6] = {0, 44, 86, 135, 192, 255};
  for (int r : kLevels)
    for (int g : kLevels)
      for (int b : kLevels) {
        const bool reserved = (r == 0 && g == 0 && b == 0) || (r == 192 && g == 192 && b == 192) ||
                              (r == 255 && g == 255 && b == 0);
        if (!reserved) add(r, g, b);
      }
  static const int kGreys[23] = {17,  24,  30,  37,  44,  52,  60,  68,  77,  86,  95, 105,
                                 114, 125, 146, 157, 168, 180, 204, 216, 229, 242, 255};
  for (int v : kGreys) add(v, v, v);
  static const int kLast[10][3] = {{240, 251, 255}, {164, 160, 160}, {128, 128, 128}, {0, 0, 255},
                                   {0, 255, 0},     {0, 255, 255},   {255, 0, 0},     {255, 0, 255},
                                   {255, 255, 0},   {255, 255, 255}};
  for (const auto& c : kLast) add(c[0], c[1], c[2]);
  return t;
}

// Pixel bytes of a layout a bitmap can be made with; 0 for anything else.
std::uint64_t SectionBytes(const BITMAPINFOHEADER& h) {
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 24:
      if (h.biCompression != BI_RGB) return 0;
      break;
    case 16: case 32:
      if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return 0;
      break;
    default: return 0;
  }
  // Negative heights are top-down rows, so only the magnitude is bounded.
  if (h.biWidth <= 0 || h.biWidth > CDIBImage::kMaxDimension || h.biHeight == 0 ||
      h.biHeight < -CDIBImage::kMaxDimension || h.biHeight > CDIBImage::kMaxDimension)
    return 0;
  const std::uint64_t rows = static_cast<std::uint64_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  // Width 10 at 24 bits with height -5 gives 32 bytes per row times 5 rows, which is 160.
  const std::uint64_t bytes = CDIBImage::BytesPerLine(h.biWidth, h.biBitCount) * rows;
  return bytes <= CDIBImage::kMaxImageBytes ? bytes : 0;
}

// BITMAPINFOHEADER and the V2, V3, V4 and V5 headers that extend it.
bool IsInfoHeaderSize(std::size_t size) {
  return size == sizeof(BITMAPINFOHEADER) || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

CDIBImage::CDIBImage() = default;

CDIBImage::~CDIBImage() { Reset(); }

int CDIBImage::CountColorEntries(int bits, DWORD compression, DWORD colorsUsed) {
  int count = 0;
  switch (bits) {
    case 1: count = 2; break;
    case 4: count = 16; break;
    case 8: count = 256; break;
    case 16:
    case 32: count = compression == BI_BITFIELDS ? 3 : 0; break;
    default: count = 0; break;
  }
  // biClrUsed narrows the count but never widens it: 8 bits with 16 used gives 16, with 300 used
  // gives 256; 24 bits always gives 0.
  if (colorsUsed != 0 && colorsUsed <= static_cast<DWORD>(count)) count = static_cast<int>(colorsUsed);
  return count;
}

DWORD CDIBImage::BytesPerLine(LONG width, int bits) {
  const std::uint64_t b = static_cast<std::uint64_t>(width < 0 ? 0 : width) * static_cast<unsigned>(bits);
  // Rows round up to whole 32-bit words: 10 pixels at 24 bits is 240 bits, rounded to 256, so 32
  // bytes.
  return static_cast<DWORD>(((b + 31) & ~std::uint64_t{31}) / 8);
}

const PALETTEENTRY* CDIBImage::HalftoneTable() {
  // Built once, on first use, and shared by every caller.
  static const std::array<PALETTEENTRY, 256> table = MakeHalftoneTable();
  return table.data();
}

LONG CDIBImage::GetHeight() const {
  const LONG h = m_bmi.bmiHeader.biHeight;
  return h < 0 ? -h : h;
}

void CDIBImage::Reset() {
  // The drawing target is dropped first, since it points at the pixels freed next.
  DeselectFromDC();
  m_section.reset();
  m_sectionSize = 0;
  m_pBits = nullptr;
  m_palette.clear();
  m_bmi = Info{};
  m_colorUsage = DIB_RGB_COLORS;
  m_nColorEntries = 0;
}

bool CDIBImage::CreateFromHeader(const BITMAPINFOHEADER* header, const void* bits) {
  Reset();
  if (!header) return false;
  const std::uint64_t bytes = SectionBytes(*header);
  // An unsupported layout throws rather than returning false; LoadFromBytes and CreateFromBitmap
  // catch it and return false.
  if (bytes == 0) throw CDIBResourceException("bitmap layout or size not supported");
  const int count = CountColorEntries(header->biBitCount, header->biCompression, header->biClrUsed);
  std::memcpy(&m_bmi.bmiHeader, header, sizeof(BITMAPINFOHEADER));
  // The entries are read from the memory straight after the header, so callers pass the header of
  // an Info whose bmiColors hold them.
  std::memcpy(m_bmi.bmiColors, reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER),
              static_cast<std::size_t>(count) * sizeof(RGBQUAD));
  m_nColorEntries = count;
  try {
    // Value-initialised, so any bytes not copied below stay zero.
    m_section.reset(new BYTE[bytes]());
  } catch (const std::bad_alloc&) {
    Reset();
    throw CDIBResourceException("out of memory for a bitmap");
  }
  m_sectionSize = static_cast<std::size_t>(bytes);
  m_pBits = m_section.get();
  // A stated size beyond the pixel block would let readers of the header run past it.
  DWORD& size = m_bmi.bmiHeader.biSizeImage;
  // For a 160-byte block, a stated 0 or 500 becomes 160, and a stated 100 stays 100 and copies 100
  // bytes.
  if (size == 0 || size > bytes) size = static_cast<DWORD>(bytes);
  if (bits) std::memcpy(m_pBits, bits, size);
  // The palette is built only after the colour table is in place, since it is read from that
  // table.
  CreatePaletteFromSection();
  return true;
}

bool CDIBImage::CreateFromBitmap(const DIBSurface& bitmap, const PALETTEENTRY* palette, int paletteEntries) {
  Reset();
  if (!bitmap.IsValid()) return false;
  Info info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = bitmap.width;
  // The copy is always bottom-up, whatever the source's row order.
  h.biHeight = bitmap.AbsHeight();
  h.biPlanes = 1;
  h.biBitCount = bitmap.bitCount;
  h.biCompression = BI_RGB;
  h.biSizeImage = BytesPerLine(h.biWidth, h.biBitCount) * static_cast<DWORD>(h.biHeight);
  if (bitmap.bitCount <= 8) {
    // 1 << bitCount entries, capped at 256: 2, 16 or 256.
    const int n = std::min(1 << bitmap.bitCount, 256);
    if (palette && paletteEntries > 0) {
      for (int i = 0; i < std::min(n, paletteEntries); ++i)
        info.bmiColors[i] = RGBQUAD{palette[i].peBlue, palette[i].peGreen, palette[i].peRed, 0};
    } else if (bitmap.colors) {
      std::memcpy(info.bmiColors, bitmap.colors,
                  static_cast<std::size_t>(std::min(n, bitmap.colorCount)) * sizeof(RGBQUAD));
    }
  }
  try {
    // Null bits leave the pixels zero until the blit below fills them.
    CreateFromHeader(&h, nullptr);
  } catch (const CDIBResourceException&) {
    Reset();
    return false;
  }
  DIBSurface target = Surface();
  DIBSurface from = bitmap;
  if (palette && paletteEntries > 0 && bitmap.bitCount <= 8) {
    // The palette tells what the bitmap's indices mean: they are copied as they are.
    from.colors = target.colors;
    from.colorCount = target.colorCount;
  }
  if (!DIBBitBlt(target, 0, 0, bitmap.width, bitmap.AbsHeight(), from, 0, 0, SRCCOPY)) {
    Reset();
    return false;
  }
  return true;
}

bool CDIBImage::LoadFromBytes(const ByteReader& read, std::size_t total, bool fileHeader) {
  Reset();
  std::size_t pos = 0;
  std::uint64_t offBits = 0;
  if (fileHeader) {
    BITMAPFILEHEADER fh{};
    if (!read(0, &fh, sizeof(fh)) || fh.bfType != kBitmapFileType) return false;
    pos = sizeof(fh);
    offBits = fh.bfOffBits;
  }
  Info info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  if (!read(pos, &h, sizeof(h))) return false;
  // biSize is the size of whichever header the data carries, and the read position moves on by it.
  const std::size_t infoSize = h.biSize;
  if (!IsInfoHeaderSize(infoSize)) return false;
  // The larger headers (V2 to V5, which common converters write for 32 bits with alpha) hold the
  // colour masks themselves, after the first 40 bytes, in place of the three entries that follow a
  // 40-byte header. They are kept as those entries, so the image is the same as from a 40-byte one.
  const bool masksInHeader = infoSize > sizeof(h) && h.biCompression == BI_BITFIELDS;
  if (masksInHeader && !read(pos + sizeof(h), info.bmiColors, 3 * sizeof(RGBQUAD))) return false;
  // Stored back as 40, so later readers see a plain header whatever version the data had.
  h.biSize = sizeof(BITMAPINFOHEADER);
  pos += infoSize;
  const int count = CountColorEntries(h.biBitCount, h.biCompression, h.biClrUsed);
  // Masks already taken from a larger header are not read again after it.
  const std::size_t colorBytes = masksInHeader ? 0 : static_cast<std::size_t>(count) * sizeof(RGBQUAD);
  const bool bitFields = h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32);
  if (fileHeader && bitFields && !masksInHeader && offBits == pos) {
    // The pixels start right after the header: the writer left the masks out, so the depth's
    // usual ones apply, rather than the first pixels read as masks.
    const DWORD masks[3] = {h.biBitCount == 16 ? 0x7C00u : 0xFF0000u, h.biBitCount == 16 ? 0x03E0u : 0xFF00u,
                            h.biBitCount == 16 ? 0x001Fu : 0xFFu};
    std::memcpy(info.bmiColors, masks, sizeof(masks));
  } else if (!read(pos, info.bmiColors, colorBytes)) {
    return false;
  }
  if (bitFields) {
    DWORD masks[3];
    std::memcpy(masks, info.bmiColors, sizeof(masks));
    // A zero mask would leave a channel with no bits, so such data is refused.
    if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) return false;
  }
  if (!fileHeader) offBits = pos + colorBytes;  // a packed DIB: the pixels follow the colours
  // A pixel offset inside the headers, or past the end of the data, is refused.
  if (offBits < pos || offBits > total) return false;
  const std::uint64_t full = SectionBytes(h);
  if (full == 0) return false;
  // A file may hold fewer pixel rows than its header states; the rest stays black. But a header
  // that states far more than the file holds is a lie to refuse, not a block of black to allocate.
  const std::uint64_t present = total - offBits;
  // The allowance lets small images with no pixel bytes at all still load, as black.
  if (full > std::max<std::uint64_t>(present * kMaxMissingFactor, kMissingAllowance)) return false;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(present, full));
  std::vector<BYTE> pixels(n);
  if (n > 0 && !read(static_cast<std::size_t>(offBits), pixels.data(), n)) return false;
  // biSizeImage becomes the bytes actually read, so CreateFromHeader copies only those and leaves
  // the rest zero.
  h.biSizeImage = static_cast<DWORD>(n);
  try {
    return CreateFromHeader(&h, pixels.empty() ? nullptr : pixels.data());
  } catch (const CDIBResourceException&) {
    Reset();
    return false;
  }
}

bool CDIBImage::LoadFromFile(const char* path) {
  Reset();
  if (!path) return false;
  win::InputFile file;
  if (file.Open(path) != 0) return false;
  const std::uint64_t total = file.Size();
  // With a 32-bit size_t a larger file could not be addressed, so it is refused.
  if (total > SIZE_MAX) return false;
  auto read = [&](std::size_t offset, void* out, std::size_t size) {
    if (size == 0) return true;
    // The range is checked against the size in a form that cannot overflow offset + size.
    if (offset > total || size > total - offset) return false;
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < size) {
      // pread may return fewer bytes than asked, so the loop carries on from where it stopped; 0
      // means the file ended early and fails.
      const ssize_t n = ::pread(file.Handle(), bytes + done, size - done, static_cast<off_t>(offset + done));
      // A read interrupted by a signal is retried.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  };
  return LoadFromBytes(read, static_cast<std::size_t>(total), true);
}

bool CDIBImage::LoadResource(const char* module, const std::string& name) {
  Reset();
  win::ResourceData res;
  if (module) {
    res = win::FindResourceData(module, "RT_BITMAP", name);
  } else {
    std::string file = win::GetModuleFileNameString(nullptr);
    // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, keeping the whole name;
    // /opt/app/tool.bin tries tool.bin and then tool.exe.
    file = file.substr(file.find_last_of('/') + 1);
    const std::string stem = file.substr(0, file.find_last_of('.'));
    for (const std::string& m : {file, stem + ".exe"})
      if ((res = win::FindResourceData(m, "RT_BITMAP", name))) break;
  }
  if (!res) return false;
  const BYTE* data = static_cast<const BYTE*>(res.data);
  const std::size_t total = res.size;
  auto read = [&](std::size_t offset, void* out, std::size_t size) {
    if (offset > total || size > total - offset) return false;
    if (size) std::memcpy(out, data + offset, size);
    return true;
  };
  // Resource data without a BM file header is taken as a packed DIB, its pixels right after its
  // colours.
  const bool fileHeader = total >= 2 && data[0] == 'B' && data[1] == 'M';
  return LoadFromBytes(read, total, fileHeader);
}

bool CDIBImage::LoadFromResource(UINT id, const char* module) {
  // A numeric id is looked up by its decimal name: 101 becomes "101".
  return LoadResource(module, std::to_string(id));
}

bool CDIBImage::LoadFromResource(const char* name, const char* module) {
  if (!name) {
    Reset();
    return false;
  }
  return LoadResource(module, name);
}

bool CDIBImage::CopyFrom(const CDIBImage& image) {
  // Copying into itself changes nothing.
  if (&image == this) return IsCreated();
  if (!image.IsCreated()) {
    Reset();
    return false;
  }
  CreateFromHeader(&image.m_bmi.bmiHeader, image.m_pBits);
  m_colorUsage = image.m_colorUsage;
  // The source's palette replaces the one CreateFromHeader just built from the colour table.
  m_palette = image.m_palette;
  m_useDrawDib = image.m_useDrawDib;
  return true;
}

bool CDIBImage::SetColorTable(int count, const RGBQUAD* colors) {
  if (!IsCreated() || !colors || count < 1 || count > 256) return false;
  if (m_nColorEntries == 0 || GetBitCount() > 8) return false;
  // Capped at the depth's entries: 256 colours given to a 4-bit image set 16. m_palette is left as
  // it was.
  const int n = std::min(count, 1 << GetBitCount());
  std::memcpy(m_bmi.bmiColors, colors, static_cast<std::size_t>(n) * sizeof(RGBQUAD));
  return true;
}

bool CDIBImage::SetPalette(const PALETTEENTRY* entries, int count) {
  if (!entries || count < 1) return false;
  count = std::min(count, 256);
  // The palette is kept even before any bitmap exists; the colour table is updated only for a
  // palette image, and only up to its entry count.
  m_palette.assign(entries, entries + count);
  if (IsCreated() && m_nColorEntries > 0 && GetBitCount() <= 8) {
    for (int i = 0; i < std::min(count, m_nColorEntries); ++i)
      m_bmi.bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  }
  return true;
}

bool CDIBImage::CreatePaletteFromSection() {
  // No colour table, as at 24 bits, or 16 and 32 bits without masks, gives the full 256-entry
  // halftone palette.
  if (m_nColorEntries == 0) return CreateHalftonePalette(256);
  // Only 1-, 4- and 8-bit bitmaps have a colour table to read back; bit-field masks are not one.
  if (!IsCreated() || GetBitCount() > 8) return CreateHalftonePalette(m_nColorEntries);
  m_palette.resize(static_cast<std::size_t>(m_nColorEntries));
  for (int i = 0; i < m_nColorEntries; ++i) {
    const RGBQUAD& q = m_bmi.bmiColors[i];
    m_palette[static_cast<std::size_t>(i)] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return true;
}

bool CDIBImage::CreateHalftonePalette(int colors) {
  const PALETTEENTRY* t = HalftoneTable();
  m_palette.clear();
  // One or two colours take the first and last entries; 3 to 16 take the first 8 and the last 8;
  // any other count, 0 included, takes the full table.
  if (colors == 1 || colors == 2) {
    m_palette = {t[0], t[255]};
  } else if (colors >= 3 && colors <= 16) {
    m_palette.assign(t, t + 8);
    m_palette.insert(m_palette.end(), t + 248, t + 256);
  } else {
    m_palette.assign(t, t + 256);
  }
  return true;
}

DIBSurface CDIBImage::Surface() const {
  DIBSurface s;
  if (!IsCreated()) return s;
  const BITMAPINFOHEADER& h = m_bmi.bmiHeader;
  s.bits = m_pBits;
  s.width = h.biWidth;
  s.height = h.biHeight;
  s.pitch = static_cast<LONG>(BytesPerLine(h.biWidth, h.biBitCount));
  s.bitCount = h.biBitCount;
  s.colors = m_bmi.bmiColors;
  s.colorCount = h.biBitCount <= 8 ? m_nColorEntries : 0;
  // Bit-field masks sit in the first three colour entries, where LoadFromBytes put them.
  if (h.biCompression == BI_BITFIELDS) {
    DWORD masks[3];
    std::memcpy(masks, m_bmi.bmiColors, sizeof(masks));
    s.redMask = masks[0];
    s.greenMask = masks[1];
    s.blueMask = masks[2];
  }
  return s;
}

DIBSurface* CDIBImage::SelectIntoDC(const DIBSurface* dc, bool realizePalette) {
  if (!IsCreated()) return nullptr;
  // A snapshot of the current bitmap: after a reload the target has to be selected again.
  m_memDC = Surface();
  if (dc) m_memDC.stretchMode = dc->stretchMode;
  m_selected = true;
  return &m_memDC;
}

void CDIBImage::DeselectFromDC() {
  m_memDC = DIBSurface{};
  m_selected = false;
}

// Palette images never use DrawDib, whatever m_useDrawDib says.
bool CDIBImage::UsesDrawDib() const { return m_useDrawDib && GetBitCount() > 8; }

BOOL CDIBImage::Blit(DIBSurface* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh) {
  if (!IsCreated() || !dc) return 0;
  const DIBSurface src = Surface();
  // Equal sizes copy pixel for pixel; any difference stretches.
  if (width == sw && height == sh) return DIBBitBlt(*dc, x, y, width, height, src, sx, sy, SRCCOPY);
  // Stretched copies pick whole source pixels, as COLORONCOLOR and DrawDib do.
  const int mode = dc->stretchMode;
  dc->stretchMode = COLORONCOLOR;
  const BOOL r = DIBStretchBlt(*dc, x, y, width, height, src, sx, sy, sw, sh, SRCCOPY);
  // The caller's stretch mode is put back, whatever the blit returned.
  dc->stretchMode = mode;
  return r;
}

BOOL CDIBImage::Draw(DIBSurface* dc, int x, int y, bool background) {
  return Blit(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

BOOL CDIBImage::DrawPart(DIBSurface* dc, int x, int y, int x2, int y2, int sx, int sy, bool background) {
  // x2 and y2 are the far corner: (10, 20) to (60, 70) taken from (5, 5) copies a 50 x 50 area
  // unstretched.
  return Blit(dc, x, y, x2 - x, y2 - y, sx, sy, x2 - x, y2 - y);
}

BOOL CDIBImage::StretchDraw(DIBSurface* dc, int x, int y, int width, int height, bool background) {
  return Blit(dc, x, y, width, height, 0, 0, GetWidth(), GetHeight());
}

BOOL CDIBImage::StretchDrawPart(DIBSurface* dc, int x, int y, int x2, int y2, int sx, int sy, int sx2,
                                int sy2, bool background) {
  // Both rectangles are given by their corners; unequal sizes stretch.
  return Blit(dc, x, y, x2 - x, y2 - y, sx, sy, sx2 - sx, sy2 - sy);
}
