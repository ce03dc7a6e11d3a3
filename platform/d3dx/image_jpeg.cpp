// JPEG files through libjpeg; errors come back through longjmp instead of ending the program.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "d3dx/image_core.h"

namespace d3dx {
namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void OnJpegMessage(j_common_ptr) {}  // warnings of a damaged but readable file stay quiet
// A file that ends early, or whose data stops at a marker (a file cut short that kept its end
// marker), would come out grey below the cut: refuse it instead.
void OnJpegEmit(j_common_ptr info, int level) {
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
    OnJpegError(info);
}

// Every 8 x 8 block of the first component costs at least one bit of coded data, whatever the
// tables: a file too small for its stated size is refused before its picture is allocated.
bool DataCanHold(const jpeg_decompress_struct* jpeg, std::size_t size) {
  const std::uint64_t blocks = (std::uint64_t(jpeg->image_width) + 7) / 8 * ((std::uint64_t(jpeg->image_height) + 7) / 8);
  return blocks <= std::uint64_t(size) * 8;
}

// Kept free of objects with destructors: longjmp may leave it from any libjpeg call.
bool ReadJpeg(jpeg_decompress_struct* jpeg, JpegError* err, const std::uint8_t* data, std::size_t size,
              ImageFile* out, bool infoOnly) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(jpeg);
  jpeg_mem_src(jpeg, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK) return false;
  if (!SizeAcceptable(jpeg->image_width, jpeg->image_height) || !DataCanHold(jpeg, size)) return false;
  out->kind = FileKind::Jpg;
  out->format = D3DFMT_X8R8G8B8;
  out->width = jpeg->image_width;
  out->height = jpeg->image_height;
  if (infoOnly) return true;
  jpeg->out_color_space = JCS_EXT_BGRA;  // A8R8G8B8 texels in memory, alpha 0xFF
  jpeg_start_decompress(jpeg);
  if (jpeg->output_width != out->width || jpeg->output_height != out->height || jpeg->output_components != 4)
    return false;
  Image* image = &out->faces.back().back();
  while (jpeg->output_scanline < jpeg->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&image->argb[std::size_t(jpeg->output_scanline) * out->width]);
    if (jpeg_read_scanlines(jpeg, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(jpeg);
  return true;
}

}  // namespace

HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly) {
  jpeg_decompress_struct jpeg;
  JpegError err;
  auto reset = [&] {
    jpeg = jpeg_decompress_struct{};
    err = JpegError{};
    jpeg.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.output_message = OnJpegMessage;
    err.mgr.emit_message = OnJpegEmit;
  };
  reset();
  // First pass reads the header only, so that the picture is allocated from a checked size.
  ImageFile info;
  bool ok = ReadJpeg(&jpeg, &err, data, size, &info, true);
  jpeg_destroy_decompress(&jpeg);
  if (!ok) return D3DXERR_INVALIDDATA;
  if (infoOnly) {
    out = std::move(info);
    return S_OK;
  }
  info.faces.push_back({Image(info.width, info.height, 0xFF000000u)});
  reset();
  ok = ReadJpeg(&jpeg, &err, data, size, &info, false);
  jpeg_destroy_decompress(&jpeg);
  if (!ok) return D3DXERR_INVALIDDATA;
  out = std::move(info);
  return S_OK;
}

}  // namespace d3dx
