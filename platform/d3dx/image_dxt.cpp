// DXT1 to DXT5 (S3TC) block decoding and a simple encoder for textures created in those formats.
#include <algorithm>

#include "d3dx/image_bytes.h"
#include "d3dx/image_core.h"

namespace d3dx {
namespace {

// Splits a 5-6-5 colour into its three fields and passes each to Widen with its bit count. Alpha
// is always 255, since an end point carries none.
std::uint32_t Expand565(std::uint32_t c) {
  return 0xFF000000u | (Widen(c >> 11, 5) << 16) | (Widen((c >> 5) & 63, 6) << 8) | Widen(c & 31, 5);
}

// Rounds each 8-bit channel to the nearest 5- or 6-bit step and drops alpha. Red 255 gives (255 *
// 31 + 127) / 255 = 31, and red 128 gives 16.
std::uint32_t Pack565(std::uint32_t argb) {
  const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255);
}

// Per-channel weighted mix (wa * a + wb * b) / (wa + wb) of two opaque colours.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb) {
  // The result is always opaque, because only the three colour bytes are mixed.
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t v = (((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF) * wb) / (wa + wb);
    out |= v << shift;
  }
  return out;
}

// Four-colour mode adds the points one third and two thirds of the way from pal[0] to pal[1].
// Three-colour mode is taken only when threeColor is set and c0 <= c1 as plain 16-bit numbers; it
// adds their midpoint and puts transparent black at index 3.
void ColorPalette(std::uint32_t c0, std::uint32_t c1, bool threeColor, std::uint32_t pal[4]) {
  pal[0] = Expand565(c0);
  pal[1] = Expand565(c1);
  if (!threeColor || c0 > c1) {
    pal[2] = Mix(pal[0], pal[1], 2, 1);
    pal[3] = Mix(pal[0], pal[1], 1, 2);
  } else {
    pal[2] = Mix(pal[0], pal[1], 1, 1);
    pal[3] = 0;  // transparent black
  }
}

// With a0 > a1 the six extra entries step evenly between the ends: a0 255 and a1 0 give 218, 182
// and so on. Otherwise four entries step between them and the last two are fixed at 0 and 255.
void AlphaPalette(std::uint32_t a0, std::uint32_t a1, std::uint32_t pal[8]) {
  pal[0] = a0;
  pal[1] = a1;
  if (a0 > a1) {
    for (std::uint32_t i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (std::uint32_t i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
}

// Squared distance over red, green and blue only, so alpha plays no part in the choice of palette
// entry.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b) {
  std::uint32_t d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int v = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    d += std::uint32_t(v * v);
  }
  return d;
}

// Texels under alpha 128 count as transparent only when allowTransparent is set, and they are kept
// out of the end points. The block is 8 bytes: two 5-6-5 end points and sixteen 2-bit indices. If
// every texel is transparent, both end points stay 0 and every index is 3.
void EncodeColorBlock(const std::uint32_t in[16], bool allowTransparent, std::uint8_t* block) {
  // End points: the darkest and the brightest texel by luminance; good enough for generated mips.
  bool transparent = false;
  std::uint32_t lo = 0, hi = 0, loL = ~0u, hiL = 0;
  for (int i = 0; i < 16; ++i) {
    if (allowTransparent && (in[i] >> 24) < 128) {
      transparent = true;
      continue;
    }
    // Weights 3, 6 and 1 favour green, then red. Because of the >=, the later texel wins a tie for
    // brightest.
    const std::uint32_t l = ((in[i] >> 16) & 0xFF) * 3 + ((in[i] >> 8) & 0xFF) * 6 + (in[i] & 0xFF);
    if (l < loL) loL = l, lo = in[i];
    if (l >= hiL) hiL = l, hi = in[i];
  }
  std::uint32_t c0 = Pack565(hi), c1 = Pack565(lo);
  if (transparent) {
    // The decoder reads the mode from the order of c0 and c1, so the order is forced here: c0 <=
    // c1 for blocks with transparent texels, c0 > c1 otherwise.
    if (c0 > c1) std::swap(c0, c1);  // c0 <= c1 selects the three-colour mode
  } else if (c0 < c1) {
    std::swap(c0, c1);
  } else if (c0 == c1) {
    // Setting c1 to 0, and c0 to 1 when both were 0, keeps c0 > c1. That way the palette built
    // below stays in four-colour mode even though threeColor is true.
    c1 = 0;  // keep four-colour mode; the index picks c0 anyway
    if (c0 == 0) c0 = 1, c1 = 0;
  }
  std::uint32_t pal[4];
  // threeColor is true for every format; the c0/c1 order set above is what decides the mode,
  // matching what DecodeDxtBlock builds.
  ColorPalette(c0, c1, true, pal);
  std::uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    std::uint32_t best = 0;
    if (transparent && (in[i] >> 24) < 128) {
      best = 3;
    } else {
      // In three-colour mode index 3 is left out for opaque texels, so they never turn
      // transparent.
      const std::uint32_t choices = transparent ? 3 : 4;
      std::uint32_t bestD = ~0u;
      for (std::uint32_t k = 0; k < choices; ++k) {
        const std::uint32_t d = Distance(in[i], pal[k]);
        if (d < bestD) bestD = d, best = k;
      }
    }
    // Texel i, counted row by row, takes bits 2i and 2i + 1.
    indices |= best << (2 * i);
  }
  StoreLE16(block, c0);
  StoreLE16(block + 2, c1);
  StoreLE32(block + 4, indices);
}

// Encodes the DXT4/DXT5 alpha as two end points and sixteen 3-bit indices, 8 bytes in all.
void EncodeAlphaBlock5(const std::uint32_t in[16], std::uint8_t* block) {
  std::uint32_t lo = 255, hi = 0;
  for (int i = 0; i < 16; ++i) {
    lo = std::min(lo, in[i] >> 24);
    hi = std::max(hi, in[i] >> 24);
  }
  // Equal ends would fall into the six-value mode, so they are pulled one apart to keep hi > lo.
  // For example, 100 and 100 become 101 and 100, and 255 and 255 become 255 and 254.
  if (hi == lo) hi = std::min<std::uint32_t>(255, lo + 1), lo = hi == 255 ? 254 : lo;
  std::uint32_t pal[8];
  AlphaPalette(hi, lo, pal);
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t a = in[i] >> 24;
    std::uint32_t best = 0, bestD = ~0u;
    for (std::uint32_t k = 0; k < 8; ++k) {
      const std::uint32_t d = a > pal[k] ? a - pal[k] : pal[k] - a;
      if (d < bestD) bestD = d, best = k;
    }
    // Sixteen 3-bit indices fill 48 bits, which are written below as six bytes, low byte first.
    bits |= std::uint64_t(best) << (3 * i);
  }
  block[0] = std::uint8_t(hi);
  block[1] = std::uint8_t(lo);
  for (int i = 0; i < 6; ++i) block[2 + i] = std::uint8_t(bits >> (8 * i));
}

}  // namespace

bool IsBlockFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// DXT1 packs 16 texels into 8 bytes. DXT2 to DXT5 put 8 bytes of alpha in front of the 8-byte
// colour block.
std::uint32_t BlockBytes(D3DFORMAT f) { return f == D3DFMT_DXT1 ? 8 : 16; }

void DecodeDxtBlock(D3DFORMAT format, const std::uint8_t* block, std::uint32_t out[16]) {
  const std::uint8_t* color = format == D3DFMT_DXT1 ? block : block + 8;
  std::uint32_t pal[4];
  // Only DXT1 may use three-colour mode; DXT2 to DXT5 always decode four colours.
  ColorPalette(LoadLE16(color), LoadLE16(color + 2), format == D3DFMT_DXT1, pal);
  const std::uint32_t indices = LoadLE32(color + 4);
  for (int i = 0; i < 16; ++i) out[i] = pal[(indices >> (2 * i)) & 3];
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    for (int i = 0; i < 16; ++i) {
      // Each byte holds two 4-bit alphas, the even texel in the low nibble. Multiplying by 17
      // spreads 0..15 over 0..255.
      const std::uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
      out[i] = (out[i] & 0x00FFFFFFu) | ((a * 17) << 24);
    }
  } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
    std::uint32_t apal[8];
    AlphaPalette(block[0], block[1], apal);
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (apal[(bits >> (3 * i)) & 7] << 24);
  }
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {
    // Premultiplied colour: give back straight colour, as every other layout holds.
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t a = out[i] >> 24;
      // Alpha 0 would divide by zero and alpha 255 leaves the colour unchanged, so both are
      // skipped. The quotient is capped at 255 because a stored colour may exceed its alpha.
      if (a == 0 || a == 255) continue;
      std::uint32_t v = out[i] & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8)
        v |= std::min<std::uint32_t>(255, ((out[i] >> shift) & 0xFF) * 255 / a) << shift;
      out[i] = v;
    }
  }
}

void EncodeDxtBlock(D3DFORMAT format, const std::uint32_t in[16], std::uint8_t* block) {
  if (format == D3DFMT_DXT1) {
    EncodeColorBlock(in, true, block);
    return;
  }
  std::uint32_t colors[16];
  for (int i = 0; i < 16; ++i) {
    // The colour blocks of DXT2 to DXT5 carry no transparency, so alpha is set to 255 before the
    // end points are chosen.
    colors[i] = in[i] | 0xFF000000u;
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {
      const std::uint32_t a = in[i] >> 24;
      std::uint32_t v = 0xFF000000u;
      // Colour is premultiplied by alpha, with rounding: colour 200 at alpha 128 gives (25600 +
      // 127) / 255 = 100.
      for (int shift = 0; shift < 24; shift += 8) v |= ((((in[i] >> shift) & 0xFF) * a + 127) / 255) << shift;
      colors[i] = v;
    }
  }
  EncodeColorBlock(colors, false, block + 8);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    for (int i = 0; i < 8; ++i) {
      // Each 8-bit alpha is rounded to 4 bits: 255 gives 15, 8 gives 0 and 9 gives 1. Texel 2i
      // goes in the low nibble.
      const std::uint32_t a0 = ((in[2 * i] >> 24) + 8) / 17, a1 = ((in[2 * i + 1] >> 24) + 8) / 17;
      block[i] = std::uint8_t(a0 | (a1 << 4));
    }
  } else {
    EncodeAlphaBlock5(in, block);
  }
}

void DecodeDxtSurface(D3DFORMAT format, const std::uint8_t* src, std::size_t pitch, Image& out) {
  // Decodes every block row, with the height rounded up to whole blocks.
  DecodeDxtBlockRows(format, src, pitch, 0, (out.height + 3) / 4, out);
}

void DecodeDxtBlockRows(D3DFORMAT format, const std::uint8_t* src, std::size_t pitch, std::uint32_t first,
                        std::uint32_t count, Image& out) {
  // The width is rounded up to whole blocks. With width 6 there are 2 block columns, and the
  // texels at x 6 and 7 are dropped by the bounds check below. pitch is the byte distance between
  // block rows.
  const std::uint32_t bw = (out.width + 3) / 4, bytes = BlockBytes(format);
  std::uint32_t texels[16];
  for (std::uint32_t by = first; by < first + count; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      DecodeDxtBlock(format, src + by * pitch + bx * bytes, texels);
      for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < out.width && y < out.height) out.at(x, y) = texels[i];
      }
    }
  }
}

void EncodeDxtSurface(D3DFORMAT format, const Image& in, std::uint8_t* dst, std::size_t pitch) {
  const std::uint32_t bw = (in.width + 3) / 4, bh = (in.height + 3) / 4, bytes = BlockBytes(format);
  std::uint32_t texels[16];
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      // Texels past the edge repeat the last column or row, so they pull no end point away.
      for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t x = std::min(bx * 4 + i % 4, in.width - 1), y = std::min(by * 4 + i / 4, in.height - 1);
        texels[i] = in.at(x, y);
      }
      // Each block sits at bx * BlockBytes within its row of blocks, and rows of blocks are pitch
      // bytes apart.
      EncodeDxtBlock(format, texels, dst + by * pitch + bx * bytes);
    }
  }
}

}  // namespace d3dx
