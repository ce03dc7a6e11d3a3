/*
 * Pixel access and blitting for DIBSurface, done in software. A PixelCodec is built for one
 * surface on each call and turns raw pixel values of any supported depth into 0x00RRGGBB colours
 * and back, using the colour table, the bit-field masks, or the default 5-5-5 and 8-8-8 layouts.
 * DIBBitBlt clips the rectangle, then uses one of three paths: a byte copy for identical formats,
 * a 24-to-32-bit widening, or a per-pixel path through colours that also applies the raster
 * operation. DIBStretchBlt passes equal positive sizes to DIBBitBlt; otherwise it maps each
 * destination pixel back to one source pixel or to a box of them.
 */
#include "DIBSurface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

DIBMaskChannel::DIBMaskChannel(DWORD m) : mask(m) {
  if (m == 0) return;  // a malformed empty mask: the shift search would never end
  DWORD v = m;
  // This brings the mask's top bit to bit 7, so max lies in 128..255. For example, mask 0x7C00
  // takes seven right shifts, giving shift 7 and max 248, and 0x1F takes three left shifts, giving
  // shift -3 and max 248.
  while (v >= 256) {
    v >>= 1;
    ++shift;
  }
  while (v < 128) {
    v <<= 1;
    --shift;
  }
  max = v;
}

namespace {

// Counts the zero bits below the lowest set bit; an empty mask gives 0.
int LowestBit(DWORD m) {
  int n = 0;
  while (m != 0 && (m & 1u) == 0) {
    m >>= 1;
    ++n;
  }
  return n;
}

// Length of the run of ones that starts at the lowest set bit; a mask with gaps counts only that
// first run.
int BitWidth(DWORD m) {
  m >>= LowestBit(m);
  int n = 0;
  while (m & 1u) {
    m >>= 1;
    ++n;
  }
  return n;
}

// Scales an 8-bit channel to the mask's width by shifting, dropping low bits when the mask is
// narrower: for mask 0x7C00, c = 255 gives 255 >> 3 = 31, placed at bit 10 as 0x7C00.
DWORD PackChannel(BYTE c, DWORD mask) {
  if (mask == 0) return 0;
  const int n = BitWidth(mask);
  const DWORD v = n >= 8 ? static_cast<DWORD>(c) << (n - 8) : static_cast<DWORD>(c) >> (8 - n);
  return (v << LowestBit(mask)) & mask;
}

// Reads and writes one surface's raw pixel values and turns them into colours and back.
class PixelCodec {
 public:
  explicit PixelCodec(const DIBSurface& s) : s_(s) {
    DWORD r = s.redMask, g = s.greenMask, b = s.blueMask;
    // With all three masks zero, the standard layouts apply: 5-5-5 for 16 bits, 8-8-8 otherwise.
    // If any mask is non-zero, all three are used as given.
    masked_ = (r | g | b) != 0;
    if (!masked_) {
      if (s.bitCount == 16) {
        r = 0x7C00;
        g = 0x03E0;
        b = 0x001F;
      } else {
        r = 0xFF0000;
        g = 0x00FF00;
        b = 0x0000FF;
      }
    }
    masks_[0] = r;
    masks_[1] = g;
    masks_[2] = b;
    r_ = DIBMaskChannel(r);
    g_ = DIBMaskChannel(g);
    b_ = DIBMaskChannel(b);
    // rawMask_ limits raster-operation results to the width of one pixel value.
    switch (s.bitCount) {
      case 1: rawMask_ = 0x1; break;
      case 4: rawMask_ = 0xF; break;
      case 8: rawMask_ = 0xFF; break;
      case 16: rawMask_ = 0xFFFF; break;
      case 24: rawMask_ = 0xFFFFFF; break;
      default: rawMask_ = 0xFFFFFFFF; break;
    }
  }

  DWORD RawMask() const { return rawMask_; }
  const DWORD* Masks() const { return masks_; }

  DWORD Read(const BYTE* row, LONG x) const {
    switch (s_.bitCount) {
      // 1-bit pixels are read most significant bit first and 4-bit pixels high nibble first. Wider
      // values are little-endian, so a stored B, G, R triple reads as 0x00RRGGBB.
      case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
      case 4: return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
      case 8: return row[x];
      case 16: return row[2 * x] | (row[2 * x + 1] << 8);
      case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<DWORD>(row[3 * x + 2]) << 16);
      default: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
      }
    }
  }

  void Write(BYTE* row, LONG x, DWORD v) const {
    switch (s_.bitCount) {
      // Each narrow case changes only its own bit or nibble, keeping the neighbouring pixels that
      // share the byte.
      case 1: {
        const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
        row[x >> 3] = (v & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
      }
      case 4:
        if (x & 1)
          row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0xF0) | (v & 0x0F));
        else
          row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
        break;
      case 8: row[x] = static_cast<BYTE>(v); break;
      case 16:
        row[2 * x] = static_cast<BYTE>(v);
        row[2 * x + 1] = static_cast<BYTE>(v >> 8);
        break;
      case 24:
        row[3 * x] = static_cast<BYTE>(v);
        row[3 * x + 1] = static_cast<BYTE>(v >> 8);
        row[3 * x + 2] = static_cast<BYTE>(v >> 16);
        break;
      default: std::memcpy(row + 4 * x, &v, 4); break;
    }
  }

  DWORD ToColor(DWORD raw) const {
    if (s_.bitCount <= 8) {
      // An index with no colour table, or one past the table's end, reads as black.
      if (!s_.colors || static_cast<int>(raw) >= s_.colorCount) return 0;
      const RGBQUAD& q = s_.colors[raw];
      return (static_cast<DWORD>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    }
    // Unmasked 24- and 32-bit values are already 0x00RRGGBB; the fourth byte of a 32-bit pixel is
    // dropped.
    if (s_.bitCount == 24 || (s_.bitCount == 32 && !masked_)) return raw & 0xFFFFFF;
    return (static_cast<DWORD>(r_.Extract(raw)) << 16) | (g_.Extract(raw) << 8) | b_.Extract(raw);
  }

  DWORD FromColor(DWORD rgb) const {
    if (s_.bitCount <= 8) return NearestIndex(rgb);
    if (s_.bitCount == 24 || (s_.bitCount == 32 && !masked_)) return rgb & 0xFFFFFF;
    return PackChannel(static_cast<BYTE>(rgb >> 16), masks_[0]) |
           PackChannel(static_cast<BYTE>(rgb >> 8), masks_[1]) | PackChannel(static_cast<BYTE>(rgb), masks_[2]);
  }

 private:
  DWORD NearestIndex(DWORD rgb) const {
    // A one-colour cache, kept per codec and so per blit, lets repeated colours skip the search.
    // The search uses squared RGB distance over the entries the depth can address; ties keep the
    // lower index, and with no table the result is index 0.
    if (rgb == lastColor_) return lastIndex_;
    const int n = std::min(s_.colorCount, 1 << s_.bitCount);
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < n && s_.colors; ++i) {
      const int dr = static_cast<int>((rgb >> 16) & 0xFF) - s_.colors[i].rgbRed;
      const int dg = static_cast<int>((rgb >> 8) & 0xFF) - s_.colors[i].rgbGreen;
      const int db = static_cast<int>(rgb & 0xFF) - s_.colors[i].rgbBlue;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    lastColor_ = rgb;
    lastIndex_ = static_cast<DWORD>(best);
    return lastIndex_;
  }

  const DIBSurface& s_;
  bool masked_ = false;
  DWORD masks_[3] = {};
  DIBMaskChannel r_, g_, b_;
  DWORD rawMask_ = 0;
  mutable DWORD lastColor_ = 0xFFFFFFFF;
  mutable DWORD lastIndex_ = 0;
};

// The raster operation on raw pixel values, with the white default brush as pattern.
DWORD ApplyRop(BYTE rop, DWORD s, DWORD d) {
  DWORD r = 0;
  for (int i = 4; i < 8; ++i) {  // pattern bits are all ones: only minterms with P set remain
    if (!(rop & (1u << i))) continue;
    // Bit i of the operation code is the result for pattern, source and destination bits (i & 4, i
    // & 2, i & 1), and each set minterm adds its term. For 0xCC, bits 6 and 7 give S&~D | S&D = S;
    // for 0x66, bits 5 and 6 give ~S&D | S&~D = S xor D.
    r |= ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Decides whether raw bytes can be copied unchanged. That needs the same depth plus, at 16 and 32
// bits, the same effective masks, or, at palette depths, the same entry count and identical
// tables.
bool SameFormat(const DIBSurface& a, const DIBSurface& b, const PixelCodec& ca, const PixelCodec& cb) {
  if (a.bitCount != b.bitCount) return false;
  if (a.bitCount == 16 || a.bitCount == 32)
    return std::equal(ca.Masks(), ca.Masks() + 3, cb.Masks());
  if (a.bitCount <= 8) {
    if (a.colorCount != b.colorCount) return false;
    if (a.colors == b.colors || a.colorCount == 0) return true;
    return a.colors && b.colors &&
           std::memcmp(a.colors, b.colors, sizeof(RGBQUAD) * static_cast<std::size_t>(a.colorCount)) == 0;
  }
  return true;
}

}  // namespace

bool DIBSurface::IsValid() const {
  if (!bits || width <= 0 || height == 0 || pitch <= 0) return false;
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // A stored row must hold width pixels: width 10 at 24 bits needs 240 bits, which fits a 32-byte
  // pitch (256 bits).
  return static_cast<std::int64_t>(width) * bitCount <= static_cast<std::int64_t>(pitch) * 8;
}

DWORD DIBSurface::GetColor(LONG x, LONG y) const {
  PixelCodec c(*this);
  return c.ToColor(c.Read(Row(y), x));
}

void DIBSurface::SetColor(LONG x, LONG y, DWORD rgb) {
  PixelCodec c(*this);
  c.Write(Row(y), x, c.FromColor(rgb));
}

BOOL DIBBitBlt(DIBSurface& dst, int x, int y, int width, int height, const DIBSurface& src, int sx,
               int sy, DWORD rop) {
  // Returns FALSE only for an unusable surface; an empty or fully clipped rectangle still returns
  // TRUE.
  if (!dst.IsValid() || !src.IsValid()) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  // Clip the rectangle to both surfaces, moving both corners together.
  std::int64_t x0 = x, y0 = y, sx0 = sx, sy0 = sy, w = width, h = height;
  auto clipStart = [&](std::int64_t& d, std::int64_t& s, std::int64_t& len) {
    // Cutting the start by the larger overhang keeps both corners aligned: x = -3, sx = 5, width
    // 10 becomes x 0, sx 8, width 7.
    const std::int64_t cut = std::max<std::int64_t>({0, -d, -s});
    d += cut;
    s += cut;
    len -= cut;
  };
  clipStart(x0, sx0, w);
  clipStart(y0, sy0, h);
  w = std::min<std::int64_t>({w, dst.width - x0, src.width - sx0});
  h = std::min<std::int64_t>({h, dst.AbsHeight() - y0, src.AbsHeight() - sy0});
  if (w <= 0 || h <= 0) return TRUE;

  const PixelCodec dc(dst), sc(src);
  const BYTE op = static_cast<BYTE>(rop >> 16);
  // Within one bitmap, walk away from the area being written so no source pixel is overwritten
  // before it is read.
  const bool same = dst.bits == src.bits;
  // Row(y) counts from the top, so when the destination lies below the source in the same bitmap,
  // rows go last to first; columns likewise go right to left.
  const bool upward = same && y0 > sy0;
  const bool leftward = same && x0 > sx0;
  auto rowAt = [&](std::int64_t i) { return upward ? h - 1 - i : i; };
  // Identical formats of 8 bits or more copy whole row spans, and memmove also handles overlap
  // within one row.
  if (op == 0xCC && dst.bitCount >= 8 && SameFormat(dst, src, dc, sc)) {
    const std::size_t bpp = dst.bitCount / 8;
    for (std::int64_t i = 0; i < h; ++i) {
      const std::int64_t r = rowAt(i);
      std::memmove(dst.Row(static_cast<LONG>(y0 + r)) + x0 * bpp,
                   src.Row(static_cast<LONG>(sy0 + r)) + sx0 * bpp, static_cast<std::size_t>(w) * bpp);
    }
    return TRUE;
  }
  // 24-bit to 32-bit copies with default layouts only widen each B, G, R triple and set the fourth
  // byte to zero.
  const bool plain32 = op == 0xCC && (dst.redMask | dst.greenMask | dst.blueMask) == 0 &&
                       (src.redMask | src.greenMask | src.blueMask) == 0;
  if (plain32 && src.bitCount == 24 && dst.bitCount == 32) {
    for (std::int64_t r = 0; r < h; ++r) {
      const BYTE* s = src.Row(static_cast<LONG>(sy0 + r)) + sx0 * 3;
      BYTE* d = dst.Row(static_cast<LONG>(y0 + r)) + x0 * 4;
      for (std::int64_t i = 0; i < w; ++i, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
      }
    }
    return TRUE;
  }
  for (std::int64_t j = 0; j < h; ++j) {
    const std::int64_t r = rowAt(j);
    const BYTE* s = src.Row(static_cast<LONG>(sy0 + r));
    BYTE* d = dst.Row(static_cast<LONG>(y0 + r));
    for (std::int64_t k = 0; k < w; ++k) {
      const std::int64_t i = leftward ? w - 1 - k : k;
      const LONG dx = static_cast<LONG>(x0 + i);
      // Every other case goes through a 0x00RRGGBB colour, so depths and palettes may differ. The
      // operation then combines destination raw values, which are palette indices at 8 bits and
      // below.
      DWORD v = dc.FromColor(sc.ToColor(sc.Read(s, static_cast<LONG>(sx0 + i))));
      if (op != 0xCC) v = ApplyRop(op, v, dc.Read(d, dx));
      dc.Write(d, dx, v & dc.RawMask());
    }
  }
  return TRUE;
}

BOOL DIBStretchBlt(DIBSurface& dst, int x, int y, int width, int height, const DIBSurface& src,
                   int sx, int sy, int sourceWidth, int sourceHeight, DWORD rop) {
  if (!dst.IsValid() || !src.IsValid()) return FALSE;
  // Equal positive sizes are a plain copy, so HALFTONE averaging never applies to them.
  if (width == sourceWidth && height == sourceHeight && width > 0 && height > 0)
    return DIBBitBlt(dst, x, y, width, height, src, sx, sy, rop);
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;

  const std::int64_t dw = std::abs(static_cast<std::int64_t>(width));
  const std::int64_t dh = std::abs(static_cast<std::int64_t>(height));
  const std::int64_t sw = std::abs(static_cast<std::int64_t>(sourceWidth));
  const std::int64_t sh = std::abs(static_cast<std::int64_t>(sourceHeight));
  // The rectangles are normalised: x = 20 with width -10 covers columns 10..19. Mirroring happens
  // only when destination and source signs differ, so two negative widths draw unmirrored.
  const std::int64_t dl = std::min<std::int64_t>(x, static_cast<std::int64_t>(x) + width);
  const std::int64_t dt = std::min<std::int64_t>(y, static_cast<std::int64_t>(y) + height);
  const std::int64_t sl = std::min<std::int64_t>(sx, static_cast<std::int64_t>(sx) + sourceWidth);
  const std::int64_t st = std::min<std::int64_t>(sy, static_cast<std::int64_t>(sy) + sourceHeight);
  const bool mirrorX = (width < 0) != (sourceWidth < 0);
  const bool mirrorY = (height < 0) != (sourceHeight < 0);
  const bool average = dst.stretchMode == HALFTONE && (sw > dw || sh > dh);

  const PixelCodec dc(dst), sc(src);
  const BYTE op = static_cast<BYTE>(rop >> 16);
  const std::int64_t srcH = src.AbsHeight();
  // Only destination pixels inside the surface are visited; rr and cc are offsets into the
  // rectangle after mirroring.
  const std::int64_t c0 = std::max<std::int64_t>(0, -dl), c1 = std::min<std::int64_t>(dw, dst.width - dl);
  const std::int64_t r0 = std::max<std::int64_t>(0, -dt), r1 = std::min<std::int64_t>(dh, dst.AbsHeight() - dt);
  for (std::int64_t r = r0; r < r1; ++r) {
    const std::int64_t rr = mirrorY ? dh - 1 - r : r;
    BYTE* d = dst.Row(static_cast<LONG>(dt + r));
    for (std::int64_t c = c0; c < c1; ++c) {
      const std::int64_t cc = mirrorX ? dw - 1 - c : c;
      DWORD rgb;
      if (average) {
        // The box of source pixels this destination pixel covers, at least one wide.
        std::int64_t bx0 = sl + cc * sw / dw, bx1 = sl + std::max((cc + 1) * sw / dw, cc * sw / dw + 1);
        std::int64_t by0 = st + rr * sh / dh, by1 = st + std::max((rr + 1) * sh / dh, rr * sh / dh + 1);
        // With sw 10 and dw 4, the boxes span columns 0..2, 2..5, 5..7 and 7..10, end excluded. A
        // box lying wholly outside the source leaves the destination pixel unchanged.
        bx0 = std::max<std::int64_t>(bx0, 0);
        by0 = std::max<std::int64_t>(by0, 0);
        bx1 = std::min<std::int64_t>(bx1, src.width);
        by1 = std::min<std::int64_t>(by1, srcH);
        if (bx0 >= bx1 || by0 >= by1) continue;
        std::uint64_t tr = 0, tg = 0, tb = 0, n = 0;
        for (std::int64_t yy = by0; yy < by1; ++yy) {
          const BYTE* s = src.Row(static_cast<LONG>(yy));
          for (std::int64_t xx = bx0; xx < bx1; ++xx) {
            const DWORD v = sc.ToColor(sc.Read(s, static_cast<LONG>(xx)));
            tr += (v >> 16) & 0xFF;
            tg += (v >> 8) & 0xFF;
            tb += v & 0xFF;
            ++n;
          }
        }
        // Averages are taken on colours and rounded by adding n / 2: channel sum 5 over n = 2
        // gives 3.
        rgb = static_cast<DWORD>(((tr + n / 2) / n) << 16 | ((tg + n / 2) / n) << 8 | ((tb + n / 2) / n));
      } else {
        // Samples the source pixel under the destination pixel's centre: with sw 4 and dw 10, cc
        // values 0, 2 and 9 map to 0, 1 and 3.
        const std::int64_t px = sl + (2 * cc + 1) * sw / (2 * dw);
        const std::int64_t py = st + (2 * rr + 1) * sh / (2 * dh);
        if (px < 0 || py < 0 || px >= src.width || py >= srcH) continue;
        rgb = sc.ToColor(sc.Read(src.Row(static_cast<LONG>(py)), static_cast<LONG>(px)));
      }
      const LONG dx = static_cast<LONG>(dl + c);
      DWORD v = dc.FromColor(rgb);
      if (op != 0xCC) v = ApplyRop(op, v, dc.Read(d, dx));
      dc.Write(d, dx, v & dc.RawMask());
    }
  }
  return TRUE;
}
