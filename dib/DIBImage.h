// A device-independent bitmap with its header, colour table and palette: the skin, thumbnails,
// export frames and splash pictures. Loaded from .bmp files, bitmap resources, other bitmaps or a
// header with bits, and drawn whole, in part or stretched onto a DIBSurface.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DIBSurface.h"
#include "win/types.h"
#include "wingdi_types.h"

// Raised when a bitmap cannot be made from a header (unsupported layout or too large).
class CDIBResourceException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CDIBImage {
 public:
  // The largest pixel block a bitmap may have; larger headers are refused.
  static constexpr std::uint64_t kMaxImageBytes = 256u * 1024u * 1024u;
  static constexpr LONG kMaxDimension = 32767;
  // A file may hold fewer pixel bytes than its header states, but not less than a sixteenth of
  // them (pictures of up to this many bytes may be shorter still).
  static constexpr std::uint64_t kMaxMissingFactor = 16;
  static constexpr std::uint64_t kMissingAllowance = 1024u * 1024u;

  CDIBImage();
  ~CDIBImage();
  CDIBImage(const CDIBImage&) = delete;
  CDIBImage& operator=(const CDIBImage&) = delete;

  static int CountColorEntries(int bits, DWORD compression, DWORD colorsUsed);
  static DWORD BytesPerLine(LONG width, int bits);
  // The built-in 256-colour table that halftone palettes are taken from.
  static const PALETTEENTRY* HalftoneTable();

  void Reset();
  // header is followed in memory by its colour entries (three masks with BI_BITFIELDS); bits
  // holds the header's image size in bytes, or is null. Throws CDIBResourceException.
  bool CreateFromHeader(const BITMAPINFOHEADER* header, const void* bits);
  bool CreateFromBitmap(const DIBSurface& bitmap, const PALETTEENTRY* palette = nullptr,
                        int paletteEntries = 0);
  // A bitmap resource: a .bmp file or a packed DIB registered as "RT_BITMAP" under the module's
  // file name; without a module, the running program's ("Velmora" or "Velmora.exe").
  bool LoadFromResource(UINT id, const char* module = nullptr);
  bool LoadFromResource(const char* name, const char* module = nullptr);
  bool LoadFromFile(const char* path);
  bool CopyFrom(const CDIBImage& image);

  bool SetColorTable(int count, const RGBQUAD* colors);
  bool SetPalette(const PALETTEENTRY* entries, int count);
  bool CreatePaletteFromSection();
  bool CreateHalftonePalette(int colors);

  // The image as a drawing target; null without a bitmap.
  DIBSurface* SelectIntoDC(const DIBSurface* dc = nullptr, bool realizePalette = false);
  void DeselectFromDC();

  void SetUseDrawDib(bool use) { m_useDrawDib = use; }
  bool UsesDrawDib() const;

  // Each returns the blit result, 0 without a bitmap or target. The flag asks for the palette as
  // background palette; it matters only on palette devices.
  BOOL Draw(DIBSurface* dc, int x, int y, bool background = false);
  BOOL DrawPart(DIBSurface* dc, int x, int y, int x2, int y2, int sx, int sy, bool background = false);
  BOOL StretchDraw(DIBSurface* dc, int x, int y, int width, int height, bool background = false);
  BOOL StretchDrawPart(DIBSurface* dc, int x, int y, int x2, int y2, int sx, int sy, int sx2, int sy2,
                       bool background = false);

  bool IsCreated() const { return m_pBits != nullptr; }
  const BITMAPINFO* GetBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&m_bmi); }
  const BITMAPINFOHEADER& GetHeader() const { return m_bmi.bmiHeader; }
  const RGBQUAD* GetColorTable() const { return m_bmi.bmiColors; }
  BYTE* GetBits() const { return m_pBits; }
  int GetColorEntries() const { return m_nColorEntries; }
  UINT GetColorUsage() const { return m_colorUsage; }
  LONG GetWidth() const { return m_bmi.bmiHeader.biWidth; }
  LONG GetHeight() const;  // rows, whatever the storage order
  int GetBitCount() const { return m_bmi.bmiHeader.biBitCount; }
  DWORD GetImageSize() const { return m_bmi.bmiHeader.biSizeImage; }
  const std::vector<PALETTEENTRY>& GetPalette() const { return m_palette; }

 private:
  // Reads `size` bytes at `offset` of the source; false when they are not there.
  using ByteReader = std::function<bool(std::size_t offset, void* out, std::size_t size)>;
  bool LoadFromBytes(const ByteReader& read, std::size_t total, bool fileHeader);
  bool LoadResource(const char* module, const std::string& name);
  DIBSurface Surface() const;
  BOOL Blit(DIBSurface* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh);

  struct Info {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
  };
  static_assert(sizeof(Info) == 1064);

  std::unique_ptr<BYTE[]> m_section;
  std::size_t m_sectionSize = 0;
  Info m_bmi{};
  BYTE* m_pBits = nullptr;
  UINT m_colorUsage = DIB_RGB_COLORS;
  int m_nColorEntries = 0;
  DIBSurface m_memDC{};
  bool m_selected = false;
  std::vector<PALETTEENTRY> m_palette;
  bool m_useDrawDib = false;
};
