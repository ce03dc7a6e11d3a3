// PNG files through libpng: every colour type and depth (grey, grey with alpha, palette, RGB,
// RGBA; 1 to 16 bits) arrives as 8-bit BGRA texels. Samples are taken as stored: 16-bit samples
// are scaled to 8 bits, never treated as linear light, and no gamma is applied, as for the other
// picture files.
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "d3dx/image_core.h"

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

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Both steps are kept free of objects with destructors: libpng leaves them by longjmp.
bool ReadPngHeader(png_structp png, png_infop info, ImageFile* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  if (!SizeAcceptable(width, height)) return false;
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
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == png_size_t(width) * 4;
}

bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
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

HRESULT DecodePng(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly) {
  PngReader reader;
  if (!reader.info) return D3DXERR_INVALIDDATA;
  PngSource src{data, size, 0};
  png_set_read_fn(reader.png, &src, ReadPngBytes);
  ImageFile file;
  if (!ReadPngHeader(reader.png, reader.info, &file)) return D3DXERR_INVALIDDATA;
  if (!infoOnly) {
    // BGRA bytes in memory are A8R8G8B8 texels on a little-endian machine.
    Image image(file.width, file.height);
    std::vector<png_bytep> rows(file.height);
    for (std::uint32_t y = 0; y < file.height; ++y)
      rows[y] = reinterpret_cast<png_bytep>(&image.argb[std::size_t(y) * file.width]);
    if (!ReadPngRows(reader.png, rows.data())) return D3DXERR_INVALIDDATA;
    file.faces.push_back({std::move(image)});
  }
  out = std::move(file);
  return S_OK;
}

}  // namespace d3dx
