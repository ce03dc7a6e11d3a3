// What the device knows about each surface format: block size, how it is held in OpenGL, and
// conversions between its bytes and 32-bit BGRA.
#pragma once

#include <epoxy/gl.h>

#include "d3d8/d3d8types.h"

namespace velmora::d3d8 {

enum class GlUpload {
  None,       // not a texture format
  Bgra8,      // converted to BGRA bytes, held as RGBA8
  Snorm8x4,   // signed bytes as they are (Q8W8V8U8)
  Snorm16x2,  // signed shorts as they are (V16U16)
  Snorm8x2,   // signed bytes as they are (V8U8)
};

struct FormatInfo {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT blockBytes = 0;  // bytes per pixel, or per 4x4 block when compressed
  UINT blockSize = 1;   // 1, or 4 for DXT
  bool hasAlpha = false;
  bool renderTarget = false;
  bool depth = false;
  bool stencil = false;
  GlUpload upload = GlUpload::None;
};

// Null for formats the device does not support.
const FormatInfo* FindFormat(D3DFORMAT format);

// Bytes of one row of blocks (pitch) and of a whole level.
UINT RowPitch(const FormatInfo& info, UINT width);
UINT RowCount(const FormatInfo& info, UINT height);
UINT LevelBytes(const FormatInfo& info, UINT width, UINT height);

// Converts pixels of one row between the format and BGRA (alpha 255 where the format has none).
void RowToBgra(const FormatInfo& info, const BYTE* src, BYTE* bgra, UINT pixels);
void RowFromBgra(const FormatInfo& info, const BYTE* bgra, BYTE* dst, UINT pixels);

// Decodes one row of DXT blocks (4 pixel rows) into BGRA rows of the given pitch.
void DecodeDxtBlockRow(D3DFORMAT format, const BYTE* blocks, UINT blocksAcross, BYTE* bgra, INT bgraPitch);

// The GL depth format of a depth-stencil format.
GLenum DepthInternalFormat(D3DFORMAT format);

}  // namespace velmora::d3d8
