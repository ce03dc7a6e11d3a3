// The engine's picture utilities: texture copies, pixel converters, the work-texture grab and
// the geometry of full-target quads, mosaics and mirrors.
#include <cstring>
#include <vector>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8w52PrimObj_Plane.h"
#include "DX8w52PrimObject.h"
#include "QelRenderEngine.h"
#include "QelTileWriter.h"

namespace {

// Two bytes per pixel for 16 bits and three for any other value, rounded up to a multiple of 4.
// Width 5 at 24 bits gives 15, rounded to 16; width 3 at 16 bits gives 6, rounded to 8.
int DibRowBytes(int width, int bits) { return ((bits == 16 ? width * 2 : width * 3) + 3) & ~3; }

// The colour of a texel as 0xAARRGGBB, from the DIB's B, G, R bytes.
inline void ReadBGR(const BYTE* p, DWORD& r, DWORD& g, DWORD& b) {
  // Byte 0 is blue, 1 green and 2 red; byte 3 is not read.
  b = p[0];
  g = p[1];
  r = p[2];
}

}  // namespace

// Copies all of level 0 with CopyRects and returns its result. Each surface reference taken is
// released on every path.
HRESULT CQelRenderEngine::CopyTexture(IDirect3DDevice8* device, IDirect3DTexture8* source,
                                      IDirect3DTexture8* destination) {
  if (!device || !source || !destination) return E_FAIL;
  IDirect3DSurface8* to = nullptr;
  HRESULT hr = destination->GetSurfaceLevel(0, &to);
  if (FAILED(hr)) return hr;
  IDirect3DSurface8* from = nullptr;
  hr = source->GetSurfaceLevel(0, &from);
  if (FAILED(hr)) {
    to->Release();
    return hr;
  }
  hr = device->CopyRects(from, nullptr, 0, to, nullptr);
  from->Release();
  to->Release();
  return hr;
}

void CQelRenderEngine::CopyDIB32_to_A8R8G8B8(BYTE* dest, int pitch, const BYTE* dib, int width, int height) {
  // Rows are copied straight: the source advances width*4 bytes, the destination its pitch, with
  // no flip.
  for (int y = 0; y < height; ++y, dest += pitch, dib += width * 4) std::memcpy(dest, dib, width * 4);
}

void CQelRenderEngine::CopyDIB32_to_R5G6B5(BYTE* dest, int pitch, const BYTE* dib, int width, int height) {
  for (int y = 0; y < height; ++y, dest += pitch, dib += width * 4) {
    auto* out = reinterpret_cast<WORD*>(dest);
    for (int x = 0; x < width; ++x) {
      DWORD r, g, b;
      ReadBGR(dib + x * 4, r, g, b);
      // Keeps the top 5, 6 and 5 bits: r=255, g=128, b=64 give 0xF800|0x400|0x8 = 0xFC08.
      out[x] = static_cast<WORD>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    }
  }
}

void CQelRenderEngine::CopyDIB32_to_A1R5G5B5(BYTE* dest, int pitch, const BYTE* dib, int width, int height) {
  for (int y = 0; y < height; ++y, dest += pitch, dib += width * 4) {
    auto* out = reinterpret_cast<WORD*>(dest);
    for (int x = 0; x < width; ++x) {
      DWORD r, g, b;
      ReadBGR(dib + x * 4, r, g, b);
      // The top bit is always set; each channel keeps its top 5 bits.
      out[x] = static_cast<WORD>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    }
  }
}

void CQelRenderEngine::CopyA8R8G8B8_to_DIB16or24(const BYTE* source, int pitch, BYTE* dib, int width, int height,
                                                 int bits) {
  const int row = DibRowBytes(width, bits);
  for (int y = 0; y < height; ++y) {
    // DIB row y comes from source row height-1-y, so the picture is written bottom-up.
    const auto* in = reinterpret_cast<const DWORD*>(source + static_cast<std::ptrdiff_t>(pitch) * (height - 1 - y));
    BYTE* out = dib + static_cast<std::ptrdiff_t>(row) * y;
    for (int x = 0; x < width; ++x) {
      const DWORD p = in[x];
      if (bits == 16) {
        // Moves the top five bits of each channel into 1-5-5-5: 0x00FF8040 gives 0x7C00|0x200|0x08
        // = 0x7E08.
        const WORD w = static_cast<WORD>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x3E0) | ((p >> 3) & 0x1F));
        std::memcpy(out + x * 2, &w, 2);
      } else {
        // Blue, green and red in byte order; alpha is dropped.
        out[x * 3] = static_cast<BYTE>(p);
        out[x * 3 + 1] = static_cast<BYTE>(p >> 8);
        out[x * 3 + 2] = static_cast<BYTE>(p >> 16);
      }
    }
  }
}

void CQelRenderEngine::CopyR5G6B5_to_DIB16or24(const BYTE* source, int pitch, BYTE* dib, int width, int height,
                                               int bits) {
  const int row = DibRowBytes(width, bits);
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const WORD*>(source + static_cast<std::ptrdiff_t>(pitch) * (height - 1 - y));
    BYTE* out = dib + static_cast<std::ptrdiff_t>(row) * y;
    for (int x = 0; x < width; ++x) {
      const DWORD p = in[x];
      if (bits == 16) {
        // Red and green move down one bit, losing green's lowest bit; blue stays. 0xFC08 gives
        // 0x7E00|0x08 = 0x7E08.
        const WORD w = static_cast<WORD>(((p >> 1) & 0x7FE0) | (p & 0x1F));
        std::memcpy(out + x * 2, &w, 2);
      } else {
        // Each channel is shifted up with zero low bits, so a full 5-bit 31 becomes 248.
        out[x * 3] = static_cast<BYTE>((p & 0x1F) << 3);
        out[x * 3 + 1] = static_cast<BYTE>((p >> 3) & 0xFC);
        out[x * 3 + 2] = static_cast<BYTE>((p >> 8) & 0xF8);
      }
    }
  }
}

void CQelRenderEngine::CONV_HsvToRgb(int hue, int saturation, int value, int& red, int& green, int& blue) {
  const int v = value, s = saturation;
  if (s == 0) {
    red = green = blue = v;
    return;
  }
  // Six sectors of the hue, with f the position inside one out of 360. Hue 90 gives 540: sector 1,
  // f 180; with s and v 255 this yields red 128, green 255, blue 0.
  const int h6 = hue * 6;
  int sector = h6 / 360;
  const int f = h6 % 360;
  const int low = (255 - s) * v / 255;
  const int down = (255 - f * s / 360) * v / 255;
  const int up = (255 - (360 - f) * s / 360) * v / 255;
  // A hue of 360 or more would give sector 6 or above; it is held at 5.
  if (sector > 5) sector = 5;
  switch (sector) {
    case 0: red = v, green = up, blue = low; break;
    case 1: red = down, green = v, blue = low; break;
    case 2: red = low, green = v, blue = up; break;
    case 3: red = low, green = down, blue = v; break;
    case 4: red = up, green = low, blue = v; break;
    default: red = v, green = low, blue = down; break;
  }
}

HRESULT CQelRenderEngine::LockedTextureGrab(int width, int height, int bits, BITMAPINFOHEADER* header, BYTE* dib) {
  if (!m_pWorkTexture || !header || !dib) return E_FAIL;
  // a grab larger than the work texture would read past its rows
  if (width <= 0 || height <= 0 || static_cast<UINT>(width) > m_WorkTextureDesc.Width ||
      static_cast<UINT>(height) > m_WorkTextureDesc.Height || (bits != 16 && bits != 24))
    return E_FAIL;
  std::memset(header, 0, sizeof(*header));
  // 40 is the size of BITMAPINFOHEADER, and compression 0 is uncompressed RGB. The image size uses
  // the padded row.
  header->biSize = 40;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  header->biCompression = 0;
  header->biSizeImage = static_cast<DWORD>(DibRowBytes(width, bits) * height);
  D3DLOCKED_RECT locked{};
  // The lock is read-only. Any format other than A8R8G8B8 is read as R5G6B5.
  if (FAILED(m_pWorkTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return E_FAIL;
  const auto* bitsIn = static_cast<const BYTE*>(locked.pBits);
  if (m_WorkTextureDesc.Format == D3DFMT_A8R8G8B8)
    CopyA8R8G8B8_to_DIB16or24(bitsIn, locked.Pitch, dib, width, height, bits);
  else
    CopyR5G6B5_to_DIB16or24(bitsIn, locked.Pitch, dib, width, height, bits);
  m_pWorkTexture->UnlockRect(0);
  return 0;
}

bool CQelRenderEngine::WriteQuads(IDirect3DDevice8* device, const void* vertices, UINT vertexCount, const WORD* indices,
                                  UINT indexCount, DWORD& baseVertex, DWORD& startIndex) {
  // Copies 20-byte vertices into the dynamic vertex buffer and the indices into the shared index
  // buffer, then binds both. Returns false if a buffer is missing or a lock fails.
  if (!m_pDynamicVIManager || !m_pDynamicVIManager->m_pIB) return false;
  DX8DynamicVB* vb = m_pDynamicVIManager->QueryDynamicVB(20);
  if (!vb) return false;
  DWORD offset = 0;
  void* v = vb->Lock(vertexCount * 20, offset);
  if (!v) return false;
  std::memcpy(v, vertices, vertexCount * 20);
  vb->Unlock();
  WORD* i = m_pDynamicVIManager->m_pIB->Lock(indexCount, startIndex);
  if (!i) return false;
  std::memcpy(i, indices, indexCount * sizeof(WORD));
  m_pDynamicVIManager->m_pIB->Unlock();
  // The vertex buffer's byte offset becomes a vertex number.
  baseVertex = offset / 20;
  device->SetStreamSource(0, vb->m_pVB, 20);
  // Given as the base vertex, so the indices stay relative to this write: index 0 is the first
  // vertex written here.
  device->SetIndices(m_pDynamicVIManager->m_pIB->m_pIB, baseVertex);
  return true;
}

int CQelRenderEngine::SetBillboardStream(IDirect3DDevice8* device) {
  CDX8w52PrimObj_Plane plane;
  // A 2 by 2 plane. Returns the start index in the index buffer, or -1 if it could not be written.
  plane.SetPlane(2.0f, 2.0f, false);
  BYTE vertices[4 * 20];
  WORD indices[6];
  plane.Generate(vertices, indices, 20, PRIMVERTEX_POSTEX);
  DWORD base = 0, start = 0;
  if (!WriteQuads(device, vertices, 4, indices, 6, base, start)) return -1;
  return static_cast<int>(start);
}

HRESULT CQelRenderEngine::RenderBillboard(IDirect3DDevice8* device) {
  const int start = SetBillboardStream(device);
  if (start < 0) return E_FAIL;
  // 4 vertices and 2 triangles from the written start.
  return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, static_cast<UINT>(start), 2);
}


HRESULT CQelRenderEngine::GenerateMosaic(IDirect3DDevice8* device, int columns, int a, float scale) {
  CQelTileWriter tiles;
  tiles.AddMosaic(columns, a, scale);
  return DrawTiles(device, tiles);
}

HRESULT CQelRenderEngine::DrawTiles(IDirect3DDevice8* device, const CQelTileWriter& tiles) {
  // An empty tile set draws nothing and fails.
  if (tiles.VertexCount() == 0) return E_FAIL;
  DWORD base = 0, start = 0;
  if (!WriteQuads(device, tiles.vertices.data(), tiles.VertexCount(), tiles.indices.data(), tiles.IndexCount(), base,
                  start))
    return E_FAIL;
  // Three indices per triangle.
  return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, tiles.VertexCount(), start, tiles.IndexCount() / 3);
}

HRESULT CQelRenderEngine::GenerateMirror(IDirect3DDevice8* device, int mode) {
  // m maps 0, 1, 2 to u or v values of 0, 0.5, 0, so both halves of the 3 by 3 grid sample the
  // same half of the picture, folded at the centre.
  auto m = [](int n) { return n <= 1 ? n / 2.0f : 1.0f - n / 2.0f; };
  BYTE vertices[9 * 20];
  void* out = vertices;
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) {
      float u = m(k), v = m(j);
      // Mode 1 runs v straight from 1 to 0 and folds only u. Mode 2 runs u straight and folds only
      // v. Any other mode folds both.
      if (mode == 1) v = 1.0f - j / 2.0f;
      if (mode == 2) u = k / 2.0f;
      out = CDX8w52PrimObject::SetVertex(PRIMVERTEX_POSTEX, 20, out, D3DXVECTOR3(k - 1.0f, j - 1.0f, 0),
                                         D3DXVECTOR3(0, 0, -1), D3DXVECTOR2(u, v));
    }
  WORD indices[24];
  int n = 0;
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 2; ++k) {
      const WORD b = static_cast<WORD>(3 * j + k);
      // Cells start at vertices 0, 1, 3 and 4, and each is split into two triangles, giving 24
      // indices and 8 triangles.
      for (WORD d : {0, 3, 4, 0, 4, 1}) indices[n++] = static_cast<WORD>(b + d);
    }
  DWORD base = 0, start = 0;
  if (!WriteQuads(device, vertices, 9, indices, 24, base, start)) return E_FAIL;
  return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 9, start, 8);
}
