// Converts DIB pixels between depths: 4, 8, 16, 24 and 32 bits to 24 or 32 bits, 32 to 24 bits,
// and 24 to 8 bits with a palette found by median cut over a 5-6-5 colour histogram.
#pragma once

#include <cstddef>
#include <vector>

#include "win/types.h"
#include "wingdi_types.h"

class CDIBImage;

class CDIBColorConverter {
 public:
  CDIBColorConverter();
  ~CDIBColorConverter() = default;
  CDIBColorConverter(const CDIBColorConverter&) = delete;
  CDIBColorConverter& operator=(const CDIBColorConverter&) = delete;

  void FreePixels();
  bool Attach(const CDIBImage& image);
  // A packed frame: the header is followed in memory by its colour entries (the three masks with
  // BI_BITFIELDS); bits holds the header's image size in bytes. 1 when attached, 0 otherwise.
  int AttachFrame(const BITMAPINFOHEADER* header, const BYTE* bits);
  // Converts the held pixels to the target depth where the table of conversions has one and
  // returns the bit count the pixels then have.
  int Convert(int targetBits);
  // Cuts the histogram cells [start, end) until level reaches depth, appending one palette entry
  // per final range and writing each cell's palette index into its count.
  void MedianCut(int start, int end, int level, int depth);

  const BITMAPINFOHEADER& GetHeader() const { return m_header; }
  const RGBQUAD* GetColorTable() const { return m_colorTable; }
  BYTE* GetPixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  const BYTE* GetPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  std::size_t GetPixelBytes() const { return m_pixels.size(); }

 private:
  enum { kRed, kGreen, kBlue, kCount, kIndex, kCellFields };
  bool Store(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorEntries, const BYTE* bits);
  void ToTrueColor(int targetBits);
  void Quantize();
  LONG Rows() const { return m_header.biHeight < 0 ? -m_header.biHeight : m_header.biHeight; }
  DWORD* Cell(int i) { return &m_histogram[static_cast<std::size_t>(i) * kCellFields]; }

  BITMAPINFOHEADER m_header{};
  RGBQUAD m_colorTable[256]{};
  DWORD m_redMask = 0x7C00;
  DWORD m_greenMask = 0x03E0;
  DWORD m_blueMask = 0x001F;
  std::vector<BYTE> m_pixels;
  std::vector<BYTE> m_indexMap;     // 65,536 palette indices, one per 5-6-5 colour cell
  std::vector<DWORD> m_histogram;   // 65,536 cells of red, green, blue, count, cell index
  int m_paletteEntries = 0;
};
