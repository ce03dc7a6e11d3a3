/*
 * Holds its own copy of one DIB's pixels, colour table and masks, and converts them in place for
 * GetHeader, GetColorTable and GetPixels. Attach and AttachFrame both go through Store, which
 * checks the size and copies the pixels. Convert then picks ToTrueColor or Quantize. Quantize
 * fills the 5-6-5 histogram, packs the used cells to its front, and lets MedianCut build the
 * palette and overwrite each cell's count with a palette index. It then maps every pixel through
 * m_indexMap.
 */
#include "DIBColorConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "DIBImage.h"
#include "DIBSurface.h"

namespace {

constexpr int kCells = 65536;

// Packs the top 5, 6 and 5 bits of red, green and blue: (255, 128, 8) goes to (31 << 11) | (32 <<
// 5) | 1 = 64513.
inline int CellOf(BYTE r, BYTE g, BYTE b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }

}  // namespace

// Both tables are allocated once here and reused by every Quantize.
CDIBColorConverter::CDIBColorConverter()
    : m_indexMap(kCells), m_histogram(static_cast<std::size_t>(kCells) * kCellFields) {}

void CDIBColorConverter::FreePixels() {
  m_pixels.clear();
  m_pixels.shrink_to_fit();
}

bool CDIBColorConverter::Store(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorEntries,
                               const BYTE* bits) {
  FreePixels();
  m_header = header;
  // Rows reads m_header, so the header has to be stored before this line.
  const LONG rows = Rows();
  if (header.biWidth <= 0 || rows <= 0 || header.biWidth > CDIBImage::kMaxDimension ||
      rows > CDIBImage::kMaxDimension || !bits)
    return false;
  const std::uint64_t need =
      static_cast<std::uint64_t>(CDIBImage::BytesPerLine(header.biWidth, header.biBitCount)) * rows;
  if (need == 0 || need > CDIBImage::kMaxImageBytes) return false;

  // The masks go back to 5-5-5 on every store, so the masks of an earlier bitmap never carry over.
  m_redMask = 0x7C00;
  m_greenMask = 0x03E0;
  m_blueMask = 0x001F;
  if (header.biCompression == BI_BITFIELDS && colorEntries >= 3) {
    DWORD masks[3];
    // With BI_BITFIELDS the first three entries are the red, green and blue masks, each four bytes
    // like an RGBQUAD.
    std::memcpy(masks, colors, sizeof(masks));
    m_redMask = masks[0];
    m_greenMask = masks[1];
    m_blueMask = masks[2];
  }
  if (colorEntries > 0) std::memcpy(m_colorTable, colors, static_cast<std::size_t>(colorEntries) * sizeof(RGBQUAD));
  // Pixels beyond the stated size (a short file) stay black instead of being read past the end.
  const std::size_t stated = header.biSizeImage == 0 ? static_cast<std::size_t>(need) : header.biSizeImage;
  m_pixels.assign(static_cast<std::size_t>(need), 0);
  // With need 1200 and biSizeImage 1000, 1000 bytes are copied and the last 200 stay zero; a
  // stated 0 means the full 1200.
  std::memcpy(m_pixels.data(), bits, std::min(stated, static_cast<std::size_t>(need)));
  return true;
}

bool CDIBColorConverter::Attach(const CDIBImage& image) {
  FreePixels();
  if (!image.IsCreated()) return false;
  return Store(image.GetHeader(), image.GetColorTable(), image.GetColorEntries() > 0 ? 256 : 0, image.GetBits());
}

int CDIBColorConverter::AttachFrame(const BITMAPINFOHEADER* header, const BYTE* bits) {
  FreePixels();
  if (!header) return 0;
  const int entries = CDIBImage::CountColorEntries(header->biBitCount, header->biCompression, header->biClrUsed);
  const auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + sizeof(*header));
  return Store(*header, colors, entries, bits) ? 1 : 0;
}

int CDIBColorConverter::Convert(int targetBits) {
  // With nothing held, the bit count of the last stored header comes back unchanged.
  if (m_pixels.empty()) return m_header.biBitCount;
  const int bits = m_header.biBitCount;
  // Any pair not listed, such as 24 to 24 or 8 to 16, leaves the pixels as they are, and the
  // returned count then shows the unchanged depth.
  const bool toTrue = (targetBits == 24 && (bits == 4 || bits == 8 || bits == 16 || bits == 32)) ||
                      (targetBits == 32 && (bits == 4 || bits == 8 || bits == 16 || bits == 24));
  if (toTrue)
    ToTrueColor(targetBits);
  else if (targetBits == 8 && bits == 24)
    Quantize();
  return m_header.biBitCount;
}

void CDIBColorConverter::ToTrueColor(int targetBits) {
  const int bits = m_header.biBitCount;
  const LONG width = m_header.biWidth;
  const LONG rows = Rows();
  const std::size_t srcPitch = CDIBImage::BytesPerLine(width, bits);
  const std::size_t dstPitch = CDIBImage::BytesPerLine(width, targetBits);
  const int outBytes = targetBits / 8;
  // Only the conversions to 32 bits from palette or 24-bit pixels turn the rows over.
  const bool reversed = targetBits == 32 && bits != 16;
  const DIBMaskChannel red(m_redMask), green(m_greenMask), blue(m_blueMask);

  std::vector<BYTE> out(dstPitch * static_cast<std::size_t>(rows));
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* s = m_pixels.data() + srcPitch * static_cast<std::size_t>(r);
    // When reversed, source row r lands in row rows - 1 - r, so a 3-row image writes rows 2, 1, 0.
    BYTE* d = out.data() + dstPitch * static_cast<std::size_t>(reversed ? rows - 1 - r : r);
    for (LONG x = 0; x < width; ++x, d += outBytes) {
      BYTE px[4] = {0, 0, 0, 0};
      switch (bits) {
        case 4:
        case 8: {
          // 4-bit pixels pack two per byte, high nibble first: x = 3 reads the low nibble of s[1].
          const int index = bits == 8 ? s[x] : ((x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4);
          std::memcpy(px, &m_colorTable[index], 4);
          if (bits == 8) px[3] = 0;  // only 4-bit pixels carry the entry's fourth byte
          break;
        }
        case 16: {
          const DWORD v = s[2 * x] | (s[2 * x + 1] << 8);
          px[0] = blue.Extract(v);
          px[1] = green.Extract(v);
          px[2] = red.Extract(v);
          break;
        }
        case 24: std::memcpy(px, s + 3 * x, 3); break;
        default: std::memcpy(px, s + 4 * x, 3); break;
      }
      // Only outBytes of px are written: 3 for 24-bit output, 4 for 32-bit.
      std::memcpy(d, px, static_cast<std::size_t>(outBytes));
    }
  }
  m_pixels = std::move(out);
  m_header.biBitCount = static_cast<WORD>(targetBits);
  m_header.biCompression = BI_RGB;
  m_header.biSizeImage = 0;
}

void CDIBColorConverter::Quantize() {
  const LONG width = m_header.biWidth;
  const LONG rows = Rows();
  const std::size_t srcPitch = CDIBImage::BytesPerLine(width, 24);
  const std::size_t dstPitch = CDIBImage::BytesPerLine(width, 8);

  std::fill(m_histogram.begin(), m_histogram.end(), 0);
  for (int i = 0; i < kCells; ++i) Cell(i)[kIndex] = static_cast<DWORD>(i);
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* s = m_pixels.data() + srcPitch * static_cast<std::size_t>(r);
    for (LONG x = 0; x < width; ++x, s += 3) {
      DWORD* c = Cell(CellOf(s[2], s[1], s[0]));
      // Only the bits CellOf drops are summed; the cell's own index gives the high bits.
      c[kRed] += s[2] & 7;
      c[kGreen] += s[1] & 3;
      c[kBlue] += s[0] & 7;
      ++c[kCount];
    }
  }
  // Each used cell takes the mean colour of its pixels and moves to the front, in index order.
  int k = 0;
  for (int i = 0; i < kCells; ++i) {
    DWORD* c = Cell(i);
    const DWORD n = c[kCount];
    if (n == 0) continue;
    // k never passes i, so writing cell k never overwrites a used cell that is still to be read.
    DWORD* to = Cell(k++);
    // A cell with red bits 31 holding reds 250 and 253 sums the remainders 2 + 5 = 7 over n = 2,
    // giving 248 + 3 = 251.
    to[kRed] = static_cast<DWORD>((i >> 11) << 3) + c[kRed] / n;
    to[kGreen] = static_cast<DWORD>(((i >> 5) & 63) << 2) + c[kGreen] / n;
    to[kBlue] = static_cast<DWORD>((i & 31) << 3) + c[kBlue] / n;
    to[kCount] = n;
    to[kIndex] = static_cast<DWORD>(i);
  }

  std::fill(std::begin(m_colorTable), std::end(m_colorTable), RGBQUAD{0, 0, 0, 0});
  m_paletteEntries = 0;
  // Depth 8 allows up to 2^8 = 256 final ranges, one per palette entry; empty ranges add none.
  MedianCut(0, k, 0, 8);

  std::fill(m_indexMap.begin(), m_indexMap.end(), 0);
  // Cells that no pixel used keep index 0; after MedianCut each used cell's count field holds its
  // palette index.
  for (int i = 0; i < k; ++i) m_indexMap[Cell(i)[kIndex]] = static_cast<BYTE>(Cell(i)[kCount]);

  std::vector<BYTE> out(dstPitch * static_cast<std::size_t>(rows));
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* s = m_pixels.data() + srcPitch * static_cast<std::size_t>(r);
    BYTE* d = out.data() + dstPitch * static_cast<std::size_t>(r);
    for (LONG x = 0; x < width; ++x, s += 3) d[x] = m_indexMap[CellOf(s[2], s[1], s[0])];
  }
  m_pixels = std::move(out);
  m_header.biBitCount = 8;
  m_header.biCompression = BI_RGB;
  m_header.biSizeImage = 0;
  m_header.biClrUsed = static_cast<DWORD>(m_paletteEntries);
}

void CDIBColorConverter::MedianCut(int start, int end, int level, int depth) {
  if (start >= end) return;  // an empty range gives no colour at any level

  // Weighted mean and standard deviation of each channel over the range's cells.
  double weight = 0.0;
  double sum[3] = {0.0, 0.0, 0.0};
  double squares[3] = {0.0, 0.0, 0.0};
  for (int i = start; i < end; ++i) {
    const DWORD* c = Cell(i);
    const double w = c[kCount];
    weight += w;
    for (int ch = 0; ch < 3; ++ch) {
      const double x = c[kRed + ch];
      sum[ch] += w * x;
      squares[ch] += w * x * x;
    }
  }
  double mean[3], spread[3];
  for (int ch = 0; ch < 3; ++ch) {
    mean[ch] = sum[ch] / weight;
    spread[ch] = std::sqrt(std::max(0.0, squares[ch] / weight - mean[ch] * mean[ch]));
  }

  if (level >= depth) {
    if (m_paletteEntries >= 256) return;
    const int index = m_paletteEntries++;
    m_colorTable[index] = RGBQUAD{static_cast<BYTE>(mean[kBlue]), static_cast<BYTE>(mean[kGreen]),
                                  static_cast<BYTE>(mean[kRed]), 0};
    // Overwriting the counts is why each call may touch only its own range: the sibling range
    // still holds pixel counts for its own statistics.
    for (int i = start; i < end; ++i) Cell(i)[kCount] = static_cast<DWORD>(index);
    return;
  }

  const double sr = spread[kRed], sg = spread[kGreen], sb = spread[kBlue];
  int ch;
  if (3 * sr >= 4 * sg && 3 * sr >= 2 * sb)
    ch = kRed;
  else if (4 * sg < 3 * sr)
    ch = kBlue;
  else if (2 * sb > 3 * sg)
    ch = kBlue;
  else
    ch = kGreen;

  // Partition at the mean: [start, b) at most the mean, [b, end) above it.
  const double m = mean[ch];
  int lo = start, hi = end - 1;
  for (;;) {
    while (lo <= hi && Cell(lo)[ch] <= m) ++lo;
    while (hi >= lo && Cell(hi)[ch] > m) --hi;
    if (lo >= hi) break;
    std::swap_ranges(Cell(lo), Cell(lo) + kCellFields, Cell(hi));
  }
  // If every cell equals the mean, lo runs to end and b = end: the upper call gets an empty range
  // and the lower one works on the same cells one level deeper.
  const int b = lo;
  MedianCut(b, end, level + 1, depth);
  MedianCut(start, b, level + 1, depth);
}
