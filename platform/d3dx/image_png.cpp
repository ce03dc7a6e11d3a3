// PNG files through libpng's simplified reader: every colour type arrives as 8-bit BGRA.
#include <png.h>

#include "d3dx/image_core.h"

namespace d3dx {

HRESULT DecodePng(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) return D3DXERR_INVALIDDATA;
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (!SizeAcceptable(png.width, png.height)) {
    png_image_free(&png);
    return D3DXERR_INVALIDDATA;
  }
  out = ImageFile{};
  out.kind = FileKind::Png;
  out.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  out.width = png.width;
  out.height = png.height;
  if (infoOnly) {
    png_image_free(&png);
    return S_OK;
  }
  // BGRA bytes in memory are A8R8G8B8 texels on a little-endian machine.
  png.format = PNG_FORMAT_BGRA;
  Image image(png.width, png.height);
  if (!png_image_finish_read(&png, nullptr, image.argb.data(), 0, nullptr)) {
    png_image_free(&png);
    return D3DXERR_INVALIDDATA;
  }
  out.faces.push_back({std::move(image)});
  return S_OK;
}

}  // namespace d3dx
