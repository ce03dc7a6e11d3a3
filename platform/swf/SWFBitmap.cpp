/*
 * Decodes the bitmaps of an SWF movie into SWFBitmap's premultiplied ARGB pixels. DecodeJPEG joins
 * the optional tables and the image data into one JPEG stream, drops stray marker pairs and hands
 * the stream to DecodeJpegStream. That function runs libjpeg and recovers from its fatal errors
 * with setjmp and longjmp. ApplyAlpha is a separate later pass that premultiplies an already
 * decoded JPEG by an alpha plane. DecodeLossless inflates zlib data with InflateExactly, then
 * expands palette, 15-bit or 32-bit pixels row by row. Both decoders check the pixel limit before
 * they allocate, and look at the stop flag every 64 rows.
 */
#include "swf/SWFBitmap.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "swf/SWFFile.h"
#include "win/workstop.h"

namespace swf {

namespace {

// mgr is the first member, so the jpeg_error_mgr pointer that libjpeg hands back can be cast to
// the whole JpegError.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so the formatted text is saved and control
// jumps back to the setjmp in DecodeJpegStream.
void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr) {}  // warnings about damaged data are not shown mid-show

// Rows decoded between two looks at the thread's stop.
constexpr size_t kRowsBetweenStops = 64;

// Kept free of C++ objects with destructors between setjmp and longjmp.
SWFRead DecodeJpegStream(const uint8_t* data, size_t size, SWFBitmap& out, char* message, size_t maxPixels) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.output_message = OnJpegMessage;
  err.message[0] = 0;
  // Changed after setjmp and read after longjmp, hence volatile.
  uint32_t* volatile pixels = nullptr;
  JSAMPLE* volatile row = nullptr;
  // setjmp returns nonzero only when OnJpegError has jumped here. The buffers may not be allocated
  // yet, which is harmless because free of a null pointer does nothing.
  if (setjmp(err.jump)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    std::free(row);
    return SWFRead::Broken;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Asking libjpeg for RGB output makes each decoded row 3 bytes per pixel, which matches the w *
  // 3 row buffer.
  cinfo.out_color_space = JCS_RGB;
  size_t w = cinfo.image_width, h = cinfo.image_height;
  // The size comes from the header, before decompression starts, so an oversized image allocates
  // nothing; 5000x5000 is 25 million pixels, which is more than 4096 * 4096, so it is refused.
  // Because w * h is limited here, the w * h * 4 allocation below cannot overflow.
  if (w == 0 || h == 0 || w * h > maxPixels) {
    std::snprintf(message, JMSG_LENGTH_MAX, "JPEG image size %zux%zu is out of range", w, h);
    jpeg_destroy_decompress(&cinfo);
    return SWFRead::Broken;
  }
  jpeg_start_decompress(&cinfo);
  pixels = static_cast<uint32_t*>(std::malloc(w * h * 4));
  row = static_cast<JSAMPLE*>(std::malloc(w * 3));
  if (!pixels || !row) {
    std::snprintf(message, JMSG_LENGTH_MAX, "out of memory");
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    std::free(row);
    return SWFRead::Broken;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    size_t y = cinfo.output_scanline;
    // The stop flag is checked on rows 0, 64, 128 and so on. Destroying the decompressor and
    // freeing both buffers here is needed because returning skips the cleanup at the end.
    if (y % kRowsBetweenStops == 0 && win::WorkStopped("swf jpeg rows")) {
      jpeg_destroy_decompress(&cinfo);
      std::free(pixels);
      std::free(row);
      return SWFRead::Stopped;
    }
    JSAMPROW rows[1] = {row};
    uint32_t* dst = pixels;
    jpeg_read_scanlines(&cinfo, rows, 1);
    // Each pixel is made fully opaque, so it is already premultiplied; RGB (10, 20, 30) becomes
    // 0xFF0A141E.
    for (size_t x = 0; x < w; ++x)
      dst[y * w + x] = 0xFF000000u | (static_cast<uint32_t>(row[x * 3]) << 16) |
                          (static_cast<uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  // The pixels are copied into the vector before the malloc buffer is freed.
  out.argb.assign(pixels, pixels + w * h);
  std::free(pixels);
  std::free(row);
  return SWFRead::Whole;
}

// Every four-byte FF D9 FF D8 sequence is dropped wherever it occurs, and all other bytes are
// copied in order.
void AppendWithoutStrayMarkers(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n;) {
    if (i + 4 <= n && p[i] == 0xFF && p[i + 1] == 0xD9 && p[i + 2] == 0xFF && p[i + 3] == 0xD8) {
      i += 4;
      continue;
    }
    out.push_back(p[i++]);
  }
}

// For example a = 100 with r = 150 stores r as 100.
uint32_t Premultiplied(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  // Stored premultiplied already; a colour above its alpha is clamped so Cairo never sees it.
  r = std::min(r, a);
  g = std::min(g, a);
  b = std::min(b, a);
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | b;
}

}  // namespace

bool DecodeJPEG(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size,
                SWFBitmap& out, std::string& error, size_t maxPixels) {
  std::vector<uint8_t> stream;
  stream.reserve(tablesSize + size);
  if (tables && tablesSize > 0) {
    AppendWithoutStrayMarkers(stream, tables, tablesSize);
    // The tables end with their own end marker and the image starts with its own start marker.
    if (stream.size() >= 2 && stream[stream.size() - 2] == 0xFF && stream.back() == 0xD9) stream.resize(stream.size() - 2);
    // The image's own start marker is skipped, so the joined stream keeps just the one start
    // marker that the tables begin with.
    size_t skip = (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) ? 2 : 0;
    AppendWithoutStrayMarkers(stream, data + skip, size - skip);
  } else {
    AppendWithoutStrayMarkers(stream, data, size);
  }
  // The stream must begin with the start marker FF D8; four bytes is the smallest size accepted.
  if (stream.size() < 4 || stream[0] != 0xFF || stream[1] != 0xD8) {
    error = "bitmap data is not a JPEG image";
    return false;
  }
  char message[JMSG_LENGTH_MAX] = {0};
  // The caller's limit can only lower kMaxBitmapPixels, never raise it.
  const SWFRead read = DecodeJpegStream(stream.data(), stream.size(), out, message, std::min(maxPixels, kMaxBitmapPixels));
  if (read != SWFRead::Whole) {
    error = read == SWFRead::Stopped ? kLoadStopped : std::string("broken JPEG image: ") + message;
    return false;
  }
  return true;
}

// alpha must hold at least argb.size() bytes. Each channel is scaled by a/255 with rounding; c =
// 200 and a = 128 give (25600 + 127) / 255 = 100.
void ApplyAlpha(SWFBitmap& bmp, const uint8_t* alpha) {
  for (size_t i = 0; i < bmp.argb.size(); ++i) {
    uint32_t p = bmp.argb[i];
    uint32_t a = alpha[i];
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    bmp.argb[i] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
  }
}

// The body begins with a format byte, then the width and height as little-endian 16-bit values, so
// bytes 0x20 0x01 give 288.
bool DecodeLossless(const uint8_t* body, size_t size, bool alpha, SWFBitmap& out, std::string& error,
                    size_t maxPixels) {
  if (size < 5) {
    error = "lossless bitmap header is cut short";
    return false;
  }
  int format = body[0];
  size_t w = body[1] | (body[2] << 8);
  size_t h = body[3] | (body[4] << 8);
  size_t pos = 5;
  size_t colours = 0;
  if (format == 3) {
    if (size < 6) {
      error = "lossless bitmap header is cut short";
      return false;
    }
    // The byte stores the colour count minus one, so 0 means 1 colour and 255 means 256.
    colours = static_cast<size_t>(body[5]) + 1;
    pos = 6;
  } else if (format != 5 && !(format == 4 && !alpha)) {
    error = "unknown lossless bitmap format";
    return false;
  }
  if (w == 0 || h == 0 || w * h > std::min(maxPixels, kMaxBitmapPixels)) {
    error = "lossless bitmap size is out of range";
    return false;
  }
  size_t entry = alpha ? 4 : 3;
  // Palette rows and 15-bit rows are padded to a multiple of 4 bytes. A width of 5 at format 3
  // gives 8 bytes per row; a width of 3 at format 4 gives 6 bytes rounded up to 8.
  size_t rowBytes = format == 3 ? (w + 3) & ~size_t{3} : format == 4 ? (w * 2 + 3) & ~size_t{3} : w * 4;
  // The colour table comes first; with 256 colours and alpha it takes 1024 bytes, and the rows
  // follow it.
  size_t expected = colours * entry + rowBytes * h;
  std::vector<uint8_t> raw(expected);
  if (const SWFRead read = InflateExactly(body + pos, size - pos, raw.data(), expected); read != SWFRead::Whole) {
    error = read == SWFRead::Stopped ? kLoadStopped : "lossless bitmap data is broken or shorter than its size";
    return false;
  }
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.argb.assign(w * h, 0);
  const uint8_t* pix = raw.data() + colours * entry;
  for (size_t y = 0; y < h; ++y) {
    if (y % kRowsBetweenStops == 0 && win::WorkStopped("swf lossless rows")) {
      // The partly filled bitmap is cleared, so a stopped decode never leaves half an image in
      // out.
      out = SWFBitmap{};
      error = kLoadStopped;
      return false;
    }
    const uint8_t* r = pix + y * rowBytes;
    for (size_t x = 0; x < w; ++x) {
      uint32_t v = 0;
      if (format == 3) {
        size_t idx = r[x];
        if (idx < colours) {  // an index past the table is transparent
          const uint8_t* c = raw.data() + idx * entry;
          // Colour table entries are stored as R, G, B, plus A when alpha is true.
          v = alpha ? Premultiplied(c[3], c[0], c[1], c[2]) : Premultiplied(255, c[0], c[1], c[2]);
        }
      } else if (format == 4) {
        // Each pixel is a big-endian 16-bit value with 5 bits each of red, green and blue at bits
        // 10, 5 and 0; the top bit is unused.
        uint32_t p = (static_cast<uint32_t>(r[x * 2]) << 8) | r[x * 2 + 1];
        // Repeating the top bits fills the full 8-bit range: 31 becomes 248 | 7 = 255, and 16
        // becomes 128 | 4 = 132.
        auto expand = [](uint32_t c5) { return static_cast<uint8_t>((c5 << 3) | (c5 >> 2)); };
        v = Premultiplied(255, expand((p >> 10) & 31), expand((p >> 5) & 31), expand(p & 31));
      } else {
        const uint8_t* c = r + x * 4;
        // Pixel bytes are A, R, G, B. Without alpha the first byte is ignored and 255 is used
        // instead.
        v = Premultiplied(alpha ? c[0] : 255, c[1], c[2], c[3]);
      }
      out.argb[y * w + x] = v;
    }
  }
  return true;
}

}  // namespace swf
