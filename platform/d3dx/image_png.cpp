// PNG files through libpng: every colour type and depth (grey, grey with alpha, palette, RGB,
// RGBA; 1 to 16 bits) arrives as 8-bit BGRA texels. Samples are taken as stored: 16-bit samples
// are scaled to 8 bits, never treated as linear light, and no gamma is applied, as for the other
// picture files.
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "d3dx/image_bytes.h"
#include "d3dx/image_core.h"
#include "win/workstopcheck.h"

namespace d3dx {
namespace {

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "file cut short");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

// Bytes of compressed picture data: the IDAT chunks' lengths, as far as the file holds them.
std::uint64_t IdatBytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t total = 0;
  for (std::size_t at = 8; at + 8 <= size;) {
    const std::uint64_t length = LoadBE32(data + at);
    const bool idat = std::memcmp(data + at + 4, "IDAT", 4) == 0;
    const std::uint64_t held = std::min<std::uint64_t>(length, size - at - 8);
    if (idat) total += held;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0 || held < length) break;
    at += std::size_t(length) + 12;
  }
  return total;
}

// Deflate cannot expand its input more than about 1032 times, so the picture's rows (each with
// its filter byte) need at least their size / 1032 in IDAT bytes. A file whose header states a
// size its data cannot fill is refused before the picture is allocated. Interlaced pictures
// have at least as many row bytes as the same picture without interlacing.
bool DataCanFill(const std::uint8_t* data, std::size_t size, std::uint64_t width, std::uint64_t height,
                 std::uint64_t bitsPerPixel) {
  constexpr std::uint64_t kMaxInflateRatio = 1032;
  const std::uint64_t rowBytes = (width * bitsPerPixel + 7) / 8 + 1;
  return IdatBytes(data, size) * kMaxInflateRatio >= rowBytes * height;
}

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Both steps are kept free of objects with destructors: libpng leaves them by longjmp.
bool ReadPngHeader(png_structp png, png_infop info, const PngSource* src, ImageFile* out, int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  if (!SizeAcceptable(width, height)) return false;
  if (!DataCanFill(src->data, src->size, width, height,
                   std::uint64_t(png_get_channels(png, info)) * png_get_bit_depth(png, info)))
    return false;
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out->kind = FileKind::Png;
  out->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  out->width = width;
  out->height = height;

  png_set_expand(png);  // palette to colours, small greys to 8 bits, tRNS to alpha
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where the file has no alpha
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == png_size_t(width) * 4;
}

// Every pass over the rows (one, or seven interlaced) in bands, looking at the work's stop
// between them; *stopped when it is no longer wanted.
bool ReadPngRows(png_structp png, png_bytepp rows, std::uint32_t width, std::uint32_t height, int passes,
                 win::WorkStopCheck* band, bool* stopped) {
  if (setjmp(png_jmpbuf(png))) return false;
  const std::uint32_t bandRows = std::uint32_t(std::max<std::uint64_t>(1, kBandTexels / width));
  for (int pass = 0; pass < passes; ++pass)
    for (std::uint32_t y = 0; y < height; y += bandRows) {
      const std::uint32_t count = std::min(bandRows, height - y);
      png_read_rows(png, rows + y, nullptr, count);
      const bool last = pass + 1 == passes && y + count == height;
      if (!last && band->Next(std::uint64_t(count) * width)) {
        *stopped = true;
        return false;
      }
    }
  return true;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
};

}  // namespace

HRESULT DecodePng(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly,
                  const PictureTarget* target) {
  PngReader reader;
  if (!reader.info) return D3DXERR_INVALIDDATA;
  PngSource src{data, size, 0};
  png_set_read_fn(reader.png, &src, ReadPngBytes);
  ImageFile file;
  int passes = 1;
  if (!ReadPngHeader(reader.png, reader.info, &src, &file, &passes)) return D3DXERR_INVALIDDATA;
  if (!infoOnly) {
    // BGRA bytes in memory are A8R8G8B8 texels on a little-endian machine. Rows go straight
    // where the caller wants them, else into the picture the file keeps; every texel is written.
    PictureRows into;
    const HRESULT hr = PictureRowsFor(file, target, &into);
    if (FAILED(hr)) return hr;
    std::vector<png_bytep> rows(file.height);
    for (std::uint32_t y = 0; y < file.height; ++y) rows[y] = into.first + std::size_t(y) * into.pitch;
    win::WorkStopCheck band("png band", kBandTexels, false);
    bool stopped = false;
    if (!ReadPngRows(reader.png, rows.data(), file.width, file.height, passes, &band, &stopped))
      return stopped ? E_ABORT : D3DXERR_INVALIDDATA;
  }
  out = std::move(file);
  return S_OK;
}

}  // namespace d3dx
