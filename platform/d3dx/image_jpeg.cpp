// JPEG files through libjpeg; errors come back through longjmp instead of ending the program.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "d3dx/image_core.h"
#include "win/workstopcheck.h"

namespace d3dx {
namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool stopped;  // the decode was no longer wanted: no fault of the file
};

// The coded data of a file of several scans (a progressive one) is read whole as the decode
// starts: its stop is looked at as the block rows of its scans come in.
struct JpegScans {
  jpeg_progress_mgr mgr;
  JpegError* err;
  win::WorkStopCheck* band;
  std::uint64_t texelsPerCall;  // a row of blocks across the picture
};

void OnJpegScans(j_common_ptr info) {
  auto* scans = reinterpret_cast<JpegScans*>(info->progress);
  if (!scans->band->Next(scans->texelsPerCall)) return;
  scans->err->stopped = true;
  std::longjmp(scans->err->jump, 1);
}

bool GiveUp(JpegError* err) {
  err->stopped = true;
  return false;
}

// Starts the decompression; the coded data of a file of several scans is read here, as a band
// of work at a time.
void StartDecompress(jpeg_decompress_struct* jpeg, JpegError* err, win::WorkStopCheck* band) {
  JpegScans scans{};
  scans.mgr.progress_monitor = OnJpegScans;
  scans.err = err;
  scans.band = band;
  scans.texelsPerCall = std::uint64_t(jpeg->image_width) * 8 * std::uint64_t(jpeg->max_v_samp_factor);
  jpeg->progress = &scans.mgr;
  jpeg_start_decompress(jpeg);
  jpeg->progress = nullptr;
}

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void OnJpegMessage(j_common_ptr) {}  // warnings of a damaged but readable file stay quiet
// A file that ends early, or whose data stops at a marker (a file cut short that kept its end
// marker), would come out grey below the cut: refuse it instead. So is a scan holding bits that
// are no Huffman code: it is not coded picture data.
void OnJpegEmit(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE))
    OnJpegError(info);
}

// Bytes of coded scan data from `at` (just past the first scan header) to the end of the picture.
// Stuffed 0xFF bytes count; fill bytes, restart markers and the tables or headers between scans
// do not, so that padding in ignored segments cannot stand in for picture data.
std::size_t ScanDataBytes(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::size_t count = 0;
  while (at < size) {
    if (data[at] != 0xFF) {
      ++count;
      ++at;
      continue;
    }
    if (at + 1 >= size) break;
    const std::uint8_t marker = data[at + 1];
    if (marker == 0x00) {  // a stuffed data byte
      ++count;
      at += 2;
    } else if (marker == 0xFF) {  // fill byte before a marker
      ++at;
    } else if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // restart markers, TEM
      at += 2;
    } else if (marker == 0xD9) {  // end of picture
      break;
    } else {  // a segment: skipped by its length
      if (at + 4 > size) break;
      at += 2 + ((std::size_t(data[at + 2]) << 8) | data[at + 3]);
    }
  }
  return count;
}

// Every 8 x 8 block of the first component costs at least one bit of coded scan data, whatever
// the tables: a file whose scans are too small for its stated size is refused before its picture
// is allocated.
bool DataCanHold(const jpeg_decompress_struct* jpeg, const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* next = jpeg->src->next_input_byte;
  if (next < data || next > data + size) return false;
  const std::uint64_t scanBytes = ScanDataBytes(data, size, std::size_t(next - data));
  const std::uint64_t blocks = (std::uint64_t(jpeg->image_width) + 7) / 8 * ((std::uint64_t(jpeg->image_height) + 7) / 8);
  return blocks <= scanBytes * 8;
}

enum class JpegPass { Header, Check, Picture };

// Kept free of objects with destructors: longjmp may leave it from any libjpeg call.
// Header reads the size; Check decodes every scan to its end at an eighth of the size into one
// row that libjpeg owns, so that a file whose data cannot fill its picture fails before the
// picture is allocated; Picture decodes into the rows `into`. Both look at the work's stop once
// a band of rows, and give up (err->stopped) when it is no longer wanted.
bool ReadJpeg(jpeg_decompress_struct* jpeg, JpegError* err, const std::uint8_t* data, std::size_t size,
              ImageFile* out, JpegPass pass, const PictureRows* into) {
  win::WorkStopCheck scansBand("jpeg scans band", kBandTexels, false);
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(jpeg);
  jpeg_mem_src(jpeg, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK) return false;
  // The header read stops just past the first scan header, where the coded data begins.
  if (!SizeAcceptable(jpeg->image_width, jpeg->image_height) || !DataCanHold(jpeg, data, size)) return false;
  out->kind = FileKind::Jpg;
  out->format = D3DFMT_X8R8G8B8;
  out->width = jpeg->image_width;
  out->height = jpeg->image_height;
  if (pass == JpegPass::Header) return true;
  if (pass == JpegPass::Check) {
    // All coded data is still read; the cheapest picture is made from it.
    jpeg->scale_num = 1;
    jpeg->scale_denom = 8;
    jpeg->dct_method = JDCT_IFAST;
    jpeg->do_fancy_upsampling = FALSE;
    if (jpeg->jpeg_color_space == JCS_YCbCr || jpeg->jpeg_color_space == JCS_GRAYSCALE)
      jpeg->out_color_space = JCS_GRAYSCALE;
    StartDecompress(jpeg, err, &scansBand);
    JSAMPARRAY row = (*jpeg->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(jpeg), JPOOL_IMAGE,
                                                jpeg->output_width * JDIMENSION(jpeg->output_components), 1);
    // Each row made is eight rows of the file's.
    win::WorkStopCheck band("jpeg check band", kBandTexels, false);
    const std::uint64_t texelsPerRow = std::uint64_t(jpeg->image_width) * 8;
    while (jpeg->output_scanline < jpeg->output_height) {
      if (jpeg_read_scanlines(jpeg, row, 1) != 1) return false;
      if (jpeg->output_scanline < jpeg->output_height && band.Next(texelsPerRow)) return GiveUp(err);
    }
    jpeg_finish_decompress(jpeg);
    return true;
  }
  jpeg->out_color_space = JCS_EXT_BGRA;  // A8R8G8B8 texels in memory, alpha 0xFF
  StartDecompress(jpeg, err, &scansBand);
  if (jpeg->output_width != out->width || jpeg->output_height != out->height || jpeg->output_components != 4)
    return false;
  // Several rows a call where the decoder makes them together.
  JSAMPROW rows[16];
  win::WorkStopCheck band("jpeg picture band", kBandTexels, false);
  while (jpeg->output_scanline < jpeg->output_height) {
    const JDIMENSION at = jpeg->output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(16, jpeg->output_height - at);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = into->first + std::size_t(at + i) * into->pitch;
    const JDIMENSION made = jpeg_read_scanlines(jpeg, rows, count);
    if (made == 0) return false;
    if (jpeg->output_scanline < jpeg->output_height && band.Next(std::uint64_t(made) * jpeg->output_width))
      return GiveUp(err);
  }
  jpeg_finish_decompress(jpeg);
  return true;
}

}  // namespace

HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly,
                   const PictureTarget* target) {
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
  auto read = [&](ImageFile& file, JpegPass pass, const PictureRows* into) {
    reset();
    const bool ok = ReadJpeg(&jpeg, &err, data, size, &file, pass, into);
    jpeg.progress = nullptr;  // a stop may have left its monitor, which lived in the read
    jpeg_destroy_decompress(&jpeg);
    return ok;
  };
  const auto failed = [&] { return err.stopped ? E_ABORT : D3DXERR_INVALIDDATA; };
  // The header first, then the scans checked, so that the picture is allocated only for a size
  // that was checked and for data that fills it.
  ImageFile info;
  if (!read(info, JpegPass::Header, nullptr)) return D3DXERR_INVALIDDATA;
  if (infoOnly) {
    out = std::move(info);
    return S_OK;
  }
  if (!read(info, JpegPass::Check, nullptr)) return failed();
  PictureRows rows;
  const HRESULT hr = PictureRowsFor(info, target, &rows);  // every texel is written, alpha included
  if (FAILED(hr)) return hr;
  if (!read(info, JpegPass::Picture, &rows)) return failed();
  out = std::move(info);
  return S_OK;
}

}  // namespace d3dx
