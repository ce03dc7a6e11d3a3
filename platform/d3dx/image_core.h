// CPU side of the D3DX texture loader: picture files decoded into 32-bit ARGB texels, the
// conversions between those texels and the Direct3D texel layouts, resampling, mip chains and
// normal maps. Nothing here needs a device, so every file format is testable on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d3d8/PictureMemory.h"
#include "d3d8/d3d8types.h"

// D3DX's own failure for a picture file it cannot make sense of.
#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA MakeHResult(0x88760B59u)
#endif

namespace d3dx {

// Picture file kinds, numbered as D3DXIMAGE_FILEFORMAT.
enum class FileKind : std::uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Ppm = 5, Dib = 6 };

// Texels in picture memory: a new one is zero without being written.
using Texels = std::vector<std::uint32_t, velmora::d3d8::PictureAllocator<std::uint32_t>>;

// One surface of texels in A8R8G8B8 order (0xAARRGGBB), top row first, no padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Texels argb;

  Image() = default;
  Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), argb(std::size_t(w) * h) {}
  Image(std::uint32_t w, std::uint32_t h, std::uint32_t fill) : Image(w, h) {
    if (fill != 0) argb.assign(argb.size(), fill);
  }
  std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return argb[std::size_t(y) * width + x]; }
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return argb[std::size_t(y) * width + x]; }
};

// A decoded file: for cube maps six faces (+X, -X, +Y, -Y, +Z, -Z), each with its mip levels.
struct ImageFile {
  FileKind kind = FileKind::Bmp;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // the file's own texel layout
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mipLevels = 1;  // levels stored in the file
  bool cube = false;
  std::vector<std::vector<Image>> faces;  // faces[face][level]; one face unless cube
  // Compressed DDS blocks as stored, per face and level, so that a texture of the same block
  // format takes them without a lossy decode and re-encode.
  std::vector<std::vector<std::vector<std::uint8_t>>> blocks;
};

// The largest picture side and texel count a file may claim. Keeps a lying header from making
// us allocate gigabytes before the data runs out. A size over them is kept as the refusal.
constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImageTexels = std::uint64_t(8192) * 8192;

// Long picture work (a decode, a normal map, a thumbnail) looks at the stop of the work its thread
// does (win/workstopcheck.h) once a band of this many texels: about 1 MiB of 32-bit texels, a
// millisecond or two of work, so that a load nobody wants any more ends soon and looking costs
// nothing worth counting.
constexpr std::uint64_t kBandTexels = std::uint64_t(1) << 18;
bool SizeAcceptable(std::uint64_t width, std::uint64_t height);

// Why the last picture decoded on this thread was refused for what it holds (its size, a flat
// picture given as a cube map), in the log's words, or "": the results only say that the data
// is unusable. Each decode starts without one; reading it clears it.
std::string TakeRefusal();
void KeepRefusal(std::string reason);

// Rows of 32-bit A8R8G8B8 texels somewhere else than the decoded file: the first row and the
// distance in bytes from one row to the next.
struct PictureRows {
  std::uint8_t* first = nullptr;
  std::size_t pitch = 0;
};
// Asked by the JPEG and PNG decoders for where the picture goes, once the header is read and the
// data is known to fill the picture (`header` has the size and format, no texels). Rows given
// there are written whole and the file gets no faces; no rows: the decoder's own picture. A
// failure stops the decode with that result. A decode that is stopped after asking leaves the
// rows part written.
using PictureTarget = std::function<HRESULT(const ImageFile& header, PictureRows* rows)>;

// For a decoder about to write its picture (`file` has the size): the target's rows, else a
// picture of the file's own, whose texels the decoder then writes every one of. E_ABORT, with
// nothing made, when the work is no longer wanted.
HRESULT PictureRowsFor(ImageFile& file, const PictureTarget* target, PictureRows* rows);

// Decoders. Each returns S_OK or D3DXERR_INVALIDDATA and never reads past `size` bytes.
// infoOnly stops after the header (dimensions and format filled, no texels). A decode whose work
// is stopped (win/workstop.h) gives up between bands of rows with E_ABORT; DecodeImage then hands
// out nothing.
HRESULT DecodeImage(const void* data, std::size_t size, ImageFile& out, bool infoOnly = false,
                    const PictureTarget* target = nullptr);
HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly);
HRESULT DecodeTga(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly);
HRESULT DecodeDds(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly);
HRESULT DecodePng(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly,
                  const PictureTarget* target = nullptr);
HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly,
                   const PictureTarget* target = nullptr);
// A picture file whole; false with the reason kept as the thread's last open failure.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);

// A BMP file of the picture: 24 bits without alpha, 32 bits (BI_RGB) with it; bottom-up.
std::vector<std::uint8_t> EncodeBmp(const Image& image, bool keepAlpha);

// DXT (S3TC) blocks. Block sizes: 8 bytes for DXT1, 16 for DXT2-5.
bool IsBlockFormat(D3DFORMAT format);
std::uint32_t BlockBytes(D3DFORMAT format);
void DecodeDxtBlock(D3DFORMAT format, const std::uint8_t* block, std::uint32_t out[16]);
void EncodeDxtBlock(D3DFORMAT format, const std::uint32_t in[16], std::uint8_t* block);
// Whole surfaces; `pitch` is the distance between block rows.
void DecodeDxtSurface(D3DFORMAT format, const std::uint8_t* src, std::size_t pitch, Image& out);
// Block rows first .. first + count - 1 of a surface (`src` its first block row) into `out`, which
// has the surface's size.
void DecodeDxtBlockRows(D3DFORMAT format, const std::uint8_t* src, std::size_t pitch, std::uint32_t first,
                        std::uint32_t count, Image& out);
void EncodeDxtSurface(D3DFORMAT format, const Image& in, std::uint8_t* dst, std::size_t pitch);

// Texel layouts. BitsPerTexel is 0 for a layout we cannot read or write.
std::uint32_t BitsPerTexel(D3DFORMAT format);
bool FormatHasAlpha(D3DFORMAT format);
bool CanConvert(D3DFORMAT format);
// Rows of `image` into a surface of `format` at `pitch` (for block formats, the block-row pitch).
bool WriteSurface(D3DFORMAT format, const Image& image, void* dst, std::size_t pitch);
// A surface of `format` back into ARGB texels.
bool ReadSurface(D3DFORMAT format, const void* src, std::size_t pitch, std::uint32_t width,
                 std::uint32_t height, Image& out);

// D3DX_FILTER_* values (the low byte picks the filter; MIRROR and DITHER bits are accepted).
constexpr std::uint32_t kFilterNone = 1, kFilterPoint = 2, kFilterLinear = 3, kFilterTriangle = 4,
                        kFilterBox = 5;
bool FilterValid(std::uint32_t filter);
Image Resample(const Image& src, std::uint32_t width, std::uint32_t height, std::uint32_t filter);
// Half size in each direction (at least 1) with the given filter.
Image NextMipLevel(const Image& src, std::uint32_t filter);
// The same straight between 32-bit texel rows (a level and the one below, say), where the sides
// halve exactly (or stay 1) and the filter averages: each texel the rounded mean of its 2 x 2,
// 2 x 1 or 1 x 2 block, as NextMipLevel gives. False (nothing written) for the other cases.
bool HalveRows(const std::uint8_t* src, std::size_t srcPitch, std::uint32_t width, std::uint32_t height,
               std::uint8_t* dst, std::size_t dstPitch, std::uint32_t filter);
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height);
// Texels equal to the key become transparent black; 0 means no key.
void ApplyColorKey(Image& image, std::uint32_t colorKey);

// Normal map from a height channel (D3DX_CHANNEL_* bits, D3DX_NORMALMAP_* flags).
Image ComputeNormalMap(const Image& heights, std::uint32_t flags, std::uint32_t channel, float amplitude);
// The same between 32-bit A8R8G8B8 texel rows of the same size (X8R8G8B8 heights read as
// opaque). A large map looks at the work's stop between bands of rows: false when it was stopped,
// the normals part written.
bool ComputeNormalMapRows(const std::uint8_t* heights, std::size_t heightPitch, bool opaqueHeights,
                          std::uint32_t width, std::uint32_t height, std::uint8_t* normals,
                          std::size_t normalPitch, std::uint32_t flags, std::uint32_t channel, float amplitude);

}  // namespace d3dx
