// Small picture files written by the tests themselves: BMP of every depth, TGA, DDS, PNG, JPEG.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits little-endian and grows the buffer when `at + 2` runs past its end, so
// callers can append by writing at `b.size()`.
inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
// Low half first, so the 32-bit value lands little-endian; it may grow the buffer by up to four
// bytes.
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// The colours every fixture shows, 3 x 2, top row first: channels 0 or 255 only, so that every
// texel layout holds them exactly.
constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu,
                        kBlack = 0xFF000000u, kYellow = 0xFFFFFF00u;
// Texel i sits at row i / kPicW, column i % kPicW; for example, texel 4 is row 1, column 1
// (black).
inline const std::vector<std::uint32_t>& Picture() {
  static const std::vector<std::uint32_t> p = {kRed, kGreen, kBlue, kWhite, kBlack, kYellow};
  return p;
}
constexpr std::uint32_t kPicW = 3, kPicH = 2;

// `headerSize` 40 is the V3 info header, 108 the V4 and 124 the V5.
struct BmpSpec {
  int bits;
  bool topDown = false;
  bool bitfields = false;  // BI_BITFIELDS with masks (r, g, b[, a])
  std::uint32_t masks[4] = {0, 0, 0, 0};
  std::uint32_t headerSize = 40;
  const std::vector<std::uint32_t>* picture = nullptr;  // 3 x 2 texels in place of the fixture's
};

// Writes the fixture picture (or a 1-bit pattern: black, white, black / white, black, white).
inline Bytes MakeBmp(const BmpSpec& s) {
  const auto& pic = s.picture ? *s.picture : Picture();
  // For 4 and 8 bits the palette is the picture itself, so palette index i is texel i.
  std::vector<std::uint32_t> palette = s.bits == 1 ? std::vector<std::uint32_t>{kBlack, kWhite} : pic;
  const bool paletted = s.bits <= 8;
  const std::size_t paletteBytes = paletted ? palette.size() * 4 : 0;
  // With a 40-byte header the masks sit after it as an extra 12 bytes. Larger headers hold them
  // inside at the same offset 54, so no extra space is needed.
  const std::size_t maskBytes = s.bitfields && s.headerSize == 40 ? 12 : 0;
  const std::uint32_t offset = std::uint32_t(14 + s.headerSize + maskBytes + paletteBytes);
  // Rows are padded to a multiple of 4 bytes. 24 bits gives (72 + 31) / 32 = 3 words = 12 bytes,
  // and 1 or 4 bits gives one word.
  const std::uint32_t stride = ((kPicW * s.bits + 31) / 32) * 4;
  Bytes b(offset + stride * kPicH, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, std::uint32_t(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, s.headerSize);
  Put32(b, 18, kPicW);
  // Top-down files store the height negated: -2 is written as 0xFFFFFFFE.
  Put32(b, 22, s.topDown ? std::uint32_t(-std::int32_t(kPicH)) : kPicH);
  Put16(b, 26, 1);
  Put16(b, 28, s.bits);
  // Compression 3 is BI_BITFIELDS and 0 is BI_RGB.
  Put32(b, 30, s.bitfields ? 3 : 0);
  Put32(b, 46, paletted ? std::uint32_t(palette.size()) : 0);
  // The fourth (alpha) mask is written only when the header is long enough to hold it.
  if (s.bitfields)
    for (int i = 0; i < (s.headerSize >= 56 ? 4 : 3); ++i) Put32(b, 54 + 4 * i, s.masks[i]);
  for (std::size_t i = 0; i < (paletted ? palette.size() : 0); ++i)
    Put32(b, 14 + s.headerSize + maskBytes + 4 * i, palette[i] & 0xFFFFFF);
  // Scales an 8-bit channel into the mask's width. For green in 0x7E0: lo = 5, max = 63, so 255 *
  // 63 / 255 = 63, and 63 << 5 = 0x7E0. A zero mask gives 0.
  auto channel = [](std::uint32_t argb, std::uint32_t mask, int shift) -> std::uint32_t {
    if (!mask) return 0;
    int lo = 0;
    while (!((mask >> lo) & 1)) ++lo;
    const std::uint32_t max = mask >> lo;
    return ((((argb >> shift) & 0xFF) * max / 255) << lo) & mask;
  };
  for (std::uint32_t y = 0; y < kPicH; ++y) {
    // Bottom-up files store the picture's last row first.
    std::uint8_t* row = &b[offset + stride * (s.topDown ? y : kPicH - 1 - y)];
    for (std::uint32_t x = 0; x < kPicW; ++x) {
      const std::uint32_t i = y * kPicW + x;
      const std::uint32_t c = pic[i];
      switch (s.bits) {
        // Sets a bit, most significant first, where x + y is odd, selecting palette entry 1
        // (white). This gives black, white, black over white, black, white.
        case 1: if ((x + y) & 1) row[x / 8] |= std::uint8_t(0x80 >> (x % 8)); break;
        // Even columns take the high nibble; indices up to 5 fit in four bits.
        case 4: row[x / 2] |= std::uint8_t(x & 1 ? i : i << 4); break;
        case 8: row[x] = std::uint8_t(i); break;
        // 24-bit texels are stored blue, green, red.
        case 24: row[3 * x] = std::uint8_t(c); row[3 * x + 1] = std::uint8_t(c >> 8); row[3 * x + 2] = std::uint8_t(c >> 16); break;
        default: {
          // Handles 16 and 32 bits.
          std::uint32_t m[4] = {s.masks[0], s.masks[1], s.masks[2], s.masks[3]};
          if (!s.bitfields) {
            // Without bitfields, 16 bits are 5-5-5 and 32 bits are 8-8-8. There is no alpha mask,
            // so the alpha channel is written as 0.
            if (s.bits == 16) m[0] = 0x7C00, m[1] = 0x3E0, m[2] = 0x1F;
            else m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
          }
          const std::uint32_t v = channel(c, m[0], 16) | channel(c, m[1], 8) | channel(c, m[2], 0) | channel(c, m[3], 24);
          // Emits `v` little-endian in bits / 8 bytes.
          for (int k = 0; k < s.bits / 8; ++k) row[x * (s.bits / 8) + k] = std::uint8_t(v >> (8 * k));
        }
      }
    }
  }
  return b;
}

// A TGA of the fixture picture. bits 24 or 32 true-colour, 16 (1-5-5-5), 8 colour-mapped.
inline Bytes MakeTga(int bits, bool rle, bool topDown) {
  const auto& pic = Picture();
  Bytes b(18, 0);
  const bool mapped = bits == 8;
  b[1] = mapped ? 1 : 0;
  // Image type 1 is colour-mapped and 2 is true-colour; adding 8 selects run-length coding.
  b[2] = std::uint8_t((mapped ? 1 : 2) + (rle ? 8 : 0));
  if (mapped) {
    // Colour map length at offset 5 and entry size 24 at offset 7; the first map index stays 0.
    Put16(b, 5, std::uint32_t(pic.size()));
    b[7] = 24;
  }
  Put16(b, 12, kPicW);
  Put16(b, 14, kPicH);
  b[16] = std::uint8_t(bits);
  // The low nibble counts alpha bits (8 for 32-bit, 1 for 16-bit); 0x20 marks a top-left origin.
  b[17] = std::uint8_t((bits == 32 ? 8 : bits == 16 ? 1 : 0) | (topDown ? 0x20 : 0));
  if (mapped)
    for (std::uint32_t c : pic) b.insert(b.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
  auto pixel = [&](std::uint32_t i) {
    const std::uint32_t c = pic[i];
    Bytes p;
    if (mapped) p = {std::uint8_t(i)};
    else if (bits == 16) {
      // Sets the top bit, then keeps the top five bits of each channel. Red: 0xFF >> 3 = 31,
      // shifted by 10 = 0x7C00, giving 0xFC00.
      const std::uint32_t v = 0x8000 | ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
      p = {std::uint8_t(v), std::uint8_t(v >> 8)};
    } else {
      p = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)};
      if (bits == 32) p.push_back(std::uint8_t(c >> 24));
    }
    return p;
  };
  for (std::uint32_t r = 0; r < kPicH; ++r) {
    // `r` is the order in the file and `y` the picture row; bottom-up files write row 1 first.
    const std::uint32_t y = topDown ? r : kPicH - 1 - r;
    // A packet header's high bit clear means raw, and its low seven bits hold the count minus one.
    // Because y is 0 here, pixel(x) is the top row's texel x. This row uses one raw packet of
    // three and the other rows use packets of one, so both sizes are exercised.
    if (rle && y == 0) {
      // The top row as one raw packet of three.
      b.push_back(2);
      for (std::uint32_t x = 0; x < kPicW; ++x) {
        Bytes p = pixel(x);
        b.insert(b.end(), p.begin(), p.end());
      }
    } else {
      for (std::uint32_t x = 0; x < kPicW; ++x) {
        Bytes p = pixel(y * kPicW + x);
        if (rle) b.push_back(0);  // raw packet of one
        b.insert(b.end(), p.begin(), p.end());
      }
    }
  }
  return b;
}

// A DDS header; `fourCC` 0 describes an uncompressed A8R8G8B8 layout.
inline Bytes MakeDdsHeader(std::uint32_t w, std::uint32_t h, std::uint32_t mips, const char* fourCC, bool cube = false) {
  Bytes b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  Put32(b, 4, 124);
  // Flags 0x1007 are caps, height, width and pixel format; 0x20000 adds the mip count.
  Put32(b, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
  Put32(b, 12, h);
  Put32(b, 16, w);
  Put32(b, 28, mips);
  // The pixel-format block is 32 bytes long, at offset 76.
  Put32(b, 76, 32);
  if (fourCC) {
    // 0x4 means the format is given by the four-character code.
    Put32(b, 80, 0x4);
    std::memcpy(&b[84], fourCC, 4);
  } else {
    // 0x41 means RGB with alpha, 32 bits, masked as A8R8G8B8.
    Put32(b, 80, 0x41);
    Put32(b, 88, 32);
    Put32(b, 92, 0xFF0000);
    Put32(b, 96, 0xFF00);
    Put32(b, 100, 0xFF);
    Put32(b, 104, 0xFF000000);
  }
  // 0x1000 is texture. A mip chain adds mipmap and complex (0x400008), and a cube adds complex.
  Put32(b, 108, 0x1000 | (mips > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
  // Cube map flag plus all six face bits.
  if (cube) Put32(b, 112, 0x200 | 0xFC00);
  return b;
}

// PNG through libpng's simplified writer; pixels are ARGB, `alpha` keeps the alpha channel.
inline Bytes MakePng(const std::vector<std::uint32_t>& argb, std::uint32_t w, std::uint32_t h, bool alpha) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  // The BGR/BGRA byte order matches the bytes pushed below, which come from the low byte of each
  // ARGB value upward.
  img.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<std::uint8_t> px;
  for (std::uint32_t c : argb) {
    px.insert(px.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
    if (alpha) px.push_back(std::uint8_t(c >> 24));
  }
  png_alloc_size_t size = 0;
  // A null buffer only reports the size needed; the second call writes. Either failure returns an
  // empty vector.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

// A PNG of any colour type and depth through libpng's full writer. `samples` holds each pixel's
// channels in the file's order (grey[, alpha]; red, green, blue[, alpha]; or a palette index) at
// the file's depth; `trns` is the tRNS chunk: palette alphas, or one grey or red, green, blue key.
struct PngSpec {
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint16_t> samples;
  std::vector<png_color> palette;
  std::vector<std::uint16_t> trns;
  bool interlaced = false;
};

// libpng's write callback; the I/O pointer is the `Bytes` given to png_set_write_fn.
inline void AppendPngBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

inline Bytes MakePngOf(const PngSpec& s) {
  // Palette and grey files carry one sample per pixel.
  const int channels = s.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : s.colorType == PNG_COLOR_TYPE_RGB     ? 3
                       : s.colorType == PNG_COLOR_TYPE_GA      ? 2
                                                               : 1;
  const std::size_t perRow = std::size_t(s.width) * channels;
  // Each row holds perRow samples of `depth` bits, rounded up to whole bytes.
  std::vector<Bytes> rows(s.height, Bytes((perRow * s.depth + 7) / 8, 0));
  for (std::uint32_t y = 0; y < s.height; ++y)
    for (std::size_t i = 0; i < perRow; ++i) {
      const std::uint32_t v = s.samples[y * perRow + i];
      Bytes& r = rows[y];
      // PNG stores 16-bit samples big-endian.
      if (s.depth == 16) {
        r[2 * i] = std::uint8_t(v >> 8);
        r[2 * i + 1] = std::uint8_t(v);
      } else if (s.depth == 8) {
        r[i] = std::uint8_t(v);
      } else {
        const std::size_t bit = i * s.depth;
        // Sub-byte samples pack from the high bits. At depth 4, sample 0 shifts by 4 into the high
        // nibble and sample 1 by 0 into the low one.
        r[bit / 8] |= std::uint8_t(v << (8 - s.depth - bit % 8));
      }
    }
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any error; the empty result is what the tests check with
  // ASSERT_FALSE(file.empty()).
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.trns.empty()) {
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
      // Palette transparency is one alpha byte per entry, so the values narrow to bytes.
      std::vector<png_byte> a(s.trns.begin(), s.trns.end());
      png_set_tRNS(png, info, a.data(), int(a.size()), nullptr);
    } else {
      png_color_16 key{};
      key.gray = s.trns[0];
      // A single value is a grey key; three values are a red, green, blue key.
      if (s.trns.size() == 3) key.red = s.trns[0], key.green = s.trns[1], key.blue = s.trns[2];
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (Bytes& r : rows) pointers.push_back(r.data());
  // png_write_image runs every interlace pass itself from the full rows.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of a picture (0xRRGGBB texels, top row first) through libjpeg, at the highest quality;
// optionally progressive, or with a restart marker after every `restartRows` rows of blocks.
inline Bytes MakeJpegOf(const std::vector<std::uint32_t>& rgb, std::uint32_t w, std::uint32_t h,
                        bool progressive = false, int restartRows = 0) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // With the standard error manager, a libjpeg error ends the process rather than returning.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // libjpeg allocates `mem`; it is copied out before being freed below.
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  // Quality 100 keeps a flat colour within a few steps of its value.
  jpeg_set_quality(&c, 100, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  // Zero means no restart markers.
  c.restart_in_rows = restartRows;
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row;
  while (c.next_scanline < h) {
    row.clear();
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t p = rgb[std::size_t(c.next_scanline) * w + x];
      row.insert(row.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + memSize);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// A JPEG of one flat colour.
inline Bytes MakeJpeg(std::uint32_t rgb, std::uint32_t w, std::uint32_t h, bool progressive = false,
                      int restartRows = 0) {
  return MakeJpegOf(std::vector<std::uint32_t>(std::size_t(w) * h, rgb), w, h, progressive, restartRows);
}

// The path is returned even when the file could not be opened, and then nothing is written.
inline std::string WriteTemp(const std::string& name, const Bytes& b) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace fixtures
