// D3DX texture creation and loading: size, level and format rules, then the picture decoded
// into the texture (or resampled into it) and its levels filtered down.
#include "d3dx/texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx/image_bytes.h"
#include "d3dx/image_core.h"
#include "d3dx/texture_access.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/workstop.h"

namespace {

using d3dx::Image;
using d3dx::ImageFile;

// Smallest power of two not below v: 300 gives 512, 256 stays 256, and 0 or 1 give 1. The loop
// stops at the top bit, so a v above 0x80000000 gets 0x80000000 rather than wrapping to 0.
UINT NextPow2(UINT v) {
  UINT p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// Asks the device's own adapter, device type and current display mode whether the format can hold
// a resource of this type and usage.
bool FormatSupported(IDirect3DDevice8* device, D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type) {
  IDirect3D8* d3d = nullptr;
  D3DDEVICE_CREATION_PARAMETERS cp{};
  D3DDISPLAYMODE mode{};
  // The checks run in order, so on an early failure no IDirect3D8 reference has been taken and
  // none needs releasing.
  if (FAILED(device->GetCreationParameters(&cp)) || FAILED(device->GetDisplayMode(&mode)) ||
      FAILED(device->GetDirect3D(&d3d)) || !d3d)
    return true;  // cannot ask: let the creation itself decide
  const HRESULT hr = d3d->CheckDeviceFormat(cp.AdapterOrdinal, cp.DeviceType, mode.Format, usage, type, format);
  // GetDirect3D added a reference to d3d, and this gives it back on the path that used it.
  d3d->Release();
  return SUCCEEDED(hr);
}

bool IsSignedFormat(D3DFORMAT f) {
  return f == D3DFMT_V8U8 || f == D3DFMT_Q8W8V8U8 || f == D3DFMT_X8L8V8U8 || f == D3DFMT_V16U16 ||
         f == D3DFMT_L6V5U5 || f == D3DFMT_W11V11U10 || f == D3DFMT_A2W10V10U10;
}

// The requested format when the device takes it, else the nearest one it does take.
D3DFORMAT PickFormat(IDirect3DDevice8* device, D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type) {
  // An unknown or default request starts from A8R8G8B8. For example, asking for D3DX_DEFAULT on a
  // device without A8R8G8B8 falls to the alpha list below and takes A4R4G4B4 if the device has it.
  if (format == D3DFMT_UNKNOWN || format == D3DFORMAT(D3DX_DEFAULT)) format = D3DFMT_A8R8G8B8;
  if (FormatSupported(device, format, usage, type)) return format;
  static const D3DFORMAT kAlpha[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
  static const D3DFORMAT kSigned[] = {D3DFMT_Q8W8V8U8, D3DFMT_X8L8V8U8, D3DFMT_V16U16, D3DFMT_V8U8};
  static const D3DFORMAT kOpaque[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                      D3DFMT_A1R5G5B5};
  const D3DFORMAT* begin = kOpaque;
  const D3DFORMAT* end = std::end(kOpaque);
  // The fallback list follows the requested format's kind: signed formats try signed ones, alpha
  // formats try alpha ones, and anything else tries opaque ones in the order listed.
  if (IsSignedFormat(format)) begin = kSigned, end = std::end(kSigned);
  else if (d3dx::FormatHasAlpha(format)) begin = kAlpha, end = std::end(kAlpha);
  for (const D3DFORMAT* f = begin; f != end; ++f)
    if (FormatSupported(device, *f, usage, type)) return *f;
  return format;  // nothing better: the creation reports the failure
}

// The texture format for a file's own layout: what the device can hold of it, with an alpha
// channel when a colour key must make texels transparent.
D3DFORMAT FormatForFile(D3DFORMAT file, D3DCOLOR colorKey) {
  // Palette files become A8R8G8B8, and 24-bit R8G8B8 becomes X8R8G8B8, before the colour key is
  // considered.
  switch (file) {
    case D3DFMT_P8: case D3DFMT_A8P8: return D3DFMT_A8R8G8B8;
    case D3DFMT_R8G8B8: file = D3DFMT_X8R8G8B8; break;
    default: break;
  }
  // A zero colour key, or a format that already has alpha, keeps the format. Otherwise the alpha
  // twin of the same depth is taken: R5G6B5 becomes A1R5G5B5 and L8 becomes A8L8. Any other format
  // falls back to A8R8G8B8.
  if (colorKey == 0 || d3dx::FormatHasAlpha(file)) return file;
  switch (file) {
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: return D3DFMT_A1R5G5B5;
    case D3DFMT_X4R4G4B4: return D3DFMT_A4R4G4B4;
    case D3DFMT_L8: return D3DFMT_A8L8;
    default: return D3DFMT_A8R8G8B8;
  }
}

// Reports the file's own size, levels and format, not the texture's, and always a depth of 1. A
// null info is allowed and leaves nothing written.
void FillInfo(const ImageFile& f, D3DXIMAGE_INFO* info) {
  if (!info) return;
  info->Width = f.width;
  info->Height = f.height;
  info->Depth = 1;
  info->MipLevels = f.mipLevels;
  info->Format = f.format;
  info->ResourceType = f.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
  info->ImageFileFormat = D3DXIMAGE_FILEFORMAT(f.kind);
}

// The caller's request as given; ResolveParams later replaces the two filters with resolved ones.
struct LoadParams {
  UINT width, height, mipLevels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD filter, mipFilter;
  D3DCOLOR colorKey;
};

// The images for every level of one face: level 0 resampled from the file, lower levels from
// the file's own mip levels where it has them at the right size, else filtered down. A file's
// level of the right size is taken over as it is, not copied. E_ABORT between levels when the
// work is no longer wanted.
HRESULT FaceLevels(std::vector<Image> fileLevels, UINT width, UINT height, UINT count, const LoadParams& p,
                   std::vector<Image>* out) {
  // Rebuilds *out from scratch, one image per texture level from the top down, so each lower level
  // can be derived from levels.back().
  std::vector<Image>& levels = *out;
  levels.clear();
  for (UINT i = 0; i < count; ++i) {
    if (i > 0 && win::WorkStopped("mip level")) return E_ABORT;
    // Level sizes halve and floor at 1. A 300x200 face gives 150x100 at level 1 and 1x1 at level
    // 8, where 200>>8 is 0.
    const UINT w = std::max(1u, width >> i), h = std::max(1u, height >> i);
    // Level 0 always comes from the file, at whatever size it has. A lower file level is used only
    // when its size matches exactly, so only level 0 is ever resampled, with p.filter.
    if (i < fileLevels.size() && (i == 0 || (fileLevels[i].width == w && fileLevels[i].height == h))) {
      Image img = std::move(fileLevels[i]);
      // The key is applied to the file's texels before resampling, so keyed texels become
      // transparent before filtering mixes them with their neighbours.
      d3dx::ApplyColorKey(img, p.colorKey);
      if (img.width == w && img.height == h) levels.push_back(std::move(img));
      else levels.push_back(d3dx::Resample(img, w, h, i == 0 ? p.filter : p.mipFilter));
    } else {
      // A level with no matching file level is filtered from the one just pushed with the mip
      // filter.
      levels.push_back(d3dx::NextMipLevel(levels.back(), p.mipFilter));
    }
  }
  return D3D_OK;
}

// The file's compressed blocks can go in untouched when nothing would change them.
const d3dx::RawLevels* RawBlocksFor(const ImageFile& f, std::size_t face, D3DFORMAT format, UINT w, UINT h,
                                    const LoadParams& p) {
  // Raw blocks are used only when the face has them and the texture keeps the file's format and
  // size with no colour key. The pointer aims into f.blocks and is valid only while f lives.
  if (f.blocks.size() <= face || format != f.format || w != f.width || h != f.height || p.colorKey != 0)
    return nullptr;
  return &f.blocks[face];
}

HRESULT ResolveParams(LoadParams& p) {
  // Resolves both filters in place: TRIANGLE with DITHER is the fallback for the image filter and
  // BOX for mip levels. The first failure stops the second call and is returned.
  HRESULT hr = d3dx::ResolveFilter(p.filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &p.filter);
  if (SUCCEEDED(hr)) hr = d3dx::ResolveFilter(p.mipFilter, D3DX_FILTER_BOX, &p.mipFilter);
  return hr;
}

// A texture made in the default pool while the device is lost would keep the device's Reset
// failing: a load into that pool fails instead, before it starts and when it ends.
HRESULT DeviceTakes(IDirect3DDevice8* device, D3DPOOL pool) {
  // Only the default pool is checked. Managed and system-memory loads go ahead even on a lost
  // device.
  if (pool != D3DPOOL_DEFAULT || SUCCEEDED(device->TestCooperativeLevel())) return D3D_OK;
  return D3DERR_DEVICELOST;
}

// The end of a load: the device asked once more, then what was made handed out or let go.
template <class T>
HRESULT HandOut(IDirect3DDevice8* device, D3DPOOL pool, HRESULT hr, const ImageFile& file, D3DXIMAGE_INFO* info,
                T* made, T** out) {
  // The device is asked again at the end: a load that succeeded still fails with D3DERR_DEVICELOST
  // if the device was lost meanwhile.
  if (SUCCEEDED(hr)) hr = DeviceTakes(device, pool);
  if (FAILED(hr)) {
    // On any failure the partly made object is released, and *out and info stay untouched.
    SafeRelease(made);
    return hr;
  }
  FillInfo(file, info);
  *out = made;
  return D3D_OK;
}

// Size, level count and format of the texture made for a file.
struct TextureShape {
  UINT width = 0, height = 0, levels = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

HRESULT ShapeFor(IDirect3DDevice8* device, const ImageFile& file, const LoadParams& p, TextureShape* shape) {
  // A width or height of 0 or D3DX_DEFAULT takes the file's own size, and a default format takes
  // the one FormatForFile derives. The device requirements then round and clamp all of these.
  shape->width = (p.width == 0 || p.width == D3DX_DEFAULT) ? file.width : p.width;
  shape->height = (p.height == 0 || p.height == D3DX_DEFAULT) ? file.height : p.height;
  shape->levels = p.mipLevels;
  shape->format = (p.format == D3DFMT_UNKNOWN || p.format == D3DFORMAT(D3DX_DEFAULT))
                      ? FormatForFile(file.format, p.colorKey)
                      : p.format;
  const HRESULT hr = D3DXCheckTextureRequirements(device, &shape->width, &shape->height, &shape->levels, p.usage,
                                                  &shape->format, p.pool);
  if (FAILED(hr)) return hr;
  // Even a format the device accepts is refused when the texel writers cannot convert into it.
  return d3dx::CanConvert(shape->format) ? D3D_OK : D3DERR_WRONGTEXTUREFORMAT;
}

// Writes the file's levels into a new texture, resampled and filtered where they do not fit.
HRESULT TextureFromImage(IDirect3DDevice8* device, ImageFile& file, const LoadParams& p, IDirect3DTexture8** out) {
  TextureShape t;
  HRESULT hr = ShapeFor(device, file, p, &t);
  if (FAILED(hr)) return hr;
  IDirect3DTexture8* texture = nullptr;
  // The device may give fewer levels than t.levels asks for, so the level count below is read back
  // from the texture itself.
  hr = device->CreateTexture(t.width, t.height, t.levels, p.usage, t.format, p.pool, &texture);
  if (FAILED(hr)) return hr;
  std::vector<Image> images;
  // Face 0's images are moved out of file, leaving file.faces[0] emptied. RawBlocksFor reads only
  // file.blocks, so it still works after this.
  hr = FaceLevels(std::move(file.faces[0]), t.width, t.height, texture->GetLevelCount(), p, &images);
  if (SUCCEEDED(hr))
    hr = d3dx::WriteTextureLevels(texture, 0, images, RawBlocksFor(file, 0, t.format, t.width, t.height, p));
  if (FAILED(hr)) {
    // Frees the new texture on a failed or aborted write, so *out is set only on success.
    texture->Release();
    return hr;
  }
  *out = texture;
  return D3D_OK;
}

// The decoders write 32-bit A8R8G8B8 texels: a texture of that size keeping 32-bit texels takes
// them in its own first level.
bool DecodesIntoTexture(const ImageFile& header, const TextureShape& t, const LoadParams& p) {
  // Cube maps, any non-zero usage, any size change by the device requirements and any format other
  // than the two 32-bit ones all take the decoded-picture path instead.
  return !header.cube && p.usage == 0 && t.width == header.width && t.height == header.height &&
         (t.format == D3DFMT_A8R8G8B8 || t.format == D3DFMT_X8R8G8B8);
}

// What the loader does to a picture as it stores it, done on the level's own rows.
void StoreRows(const D3DLOCKED_RECT& rows, UINT width, UINT height, D3DFORMAT format, D3DCOLOR colorKey,
               bool fileHasAlpha) {
  // X8R8G8B8 ignores alpha, but a file with alpha or a colour key may leave texels with low alpha
  // bytes. They are forced to 0xFF here.
  const bool opaque = format == D3DFMT_X8R8G8B8 && (fileHasAlpha || colorKey != 0);
  // No key and nothing to force: the decoded rows stay as they are.
  if (colorKey == 0 && !opaque) return;
  for (UINT y = 0; y < height; ++y) {
    // Rows are addressed by the locked pitch, which can be wider than width*4.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(rows.pBits) + std::size_t(y) * rows.Pitch);
    for (UINT x = 0; x < width; ++x) {
      // The key is matched against the full 32-bit texel, alpha included, before the alpha byte is
      // forced. A forced texel therefore stays 0xFF000000.
      if (colorKey != 0 && row[x] == colorKey) row[x] = 0;
      if (opaque) row[x] |= 0xFF000000u;
    }
  }
}

// Decodes a file into a new texture. A JPEG or PNG picture that fits the texture as it is goes
// straight into the texture's first level, which is then the pool's copy of it, and each lower
// level is filtered from the one above into the texture's own memory: no picture is copied.
// Everything else goes through the decoded picture. The device's work comes in pieces, in
// between the frames another thread draws. A load nobody wants any more (win/workstop.h) gives
// up between bands of its work with E_ABORT, and lets go of what it made.
HRESULT LoadTexture(IDirect3DDevice8* device, const void* data, std::size_t size, LoadParams p, D3DXIMAGE_INFO* info,
                    IDirect3DTexture8** out) {
  D3D8BackgroundWork background;
  // Filters are resolved and a lost device is refused before any decoding starts.
  HRESULT hr = ResolveParams(p);
  if (SUCCEEDED(hr)) hr = DeviceTakes(device, p.pool);
  if (FAILED(hr)) return hr;
  IDirect3DTexture8* texture = nullptr;
  TextureShape shape;
  D3DLOCKED_RECT top{};
  // DecodeImage gets this target with the file's header. It creates and locks the texture only
  // when DecodesIntoTexture holds, and hands the decoder the first level's rows and pitch. If it
  // returns D3D_OK without rows, the picture goes through file as usual.
  const d3dx::PictureTarget target = [&](const ImageFile& header, d3dx::PictureRows* rows) {
    HRESULT made = ShapeFor(device, header, p, &shape);
    // A ShapeFor failure is returned and ends the decode. A shape that does not fit returns its
    // success code, so the picture is decoded normally.
    if (FAILED(made) || !DecodesIntoTexture(header, shape, p)) return made;
    made = device->CreateTexture(shape.width, shape.height, shape.levels, p.usage, shape.format, p.pool, &texture);
    if (FAILED(made)) return made;
    // The texture stays locked from here until FilterDownAndUnlock, and top holds its rows
    // meanwhile.
    if (FAILED(texture->LockRect(0, &top, nullptr, 0))) {
      SafeRelease(texture);  // not lockable here: through a picture, then
      return D3D_OK;
    }
    *rows = {static_cast<std::uint8_t*>(top.pBits), std::size_t(top.Pitch)};
    return D3D_OK;
  };
  ImageFile file;
  hr = d3dx::DecodeImage(data, size, file, false, &target);
  if (SUCCEEDED(hr)) {
    // texture is set at this point only when the target created and locked it, so the picture
    // already sits in level 0.
    if (texture) {
      StoreRows(top, shape.width, shape.height, shape.format, p.colorKey, d3dx::FormatHasAlpha(file.format));
      // The rest of the mip chain is filtered from the locked level 0, which is then unlocked. The
      // pool check is handed over for the filtering to consult while it works.
      hr = d3dx::FilterDownAndUnlock(texture, 0, top, p.mipFilter, [&] { return DeviceTakes(device, p.pool); });
    } else {
      hr = TextureFromImage(device, file, p, &texture);
    }
  }
  // Both paths end here, so the final device check and the release of a texture made before a
  // failure happen once.
  return HandOut(device, p.pool, hr, file, info, texture, out);
}

HRESULT WriteCubeFaces(IDirect3DCubeTexture8* cube, const ImageFile& file, UINT size, const LoadParams& p,
                       D3DFORMAT format) {
  // Faces go in D3DCUBEMAP_FACES order, 0 to 5, matching the order of file.faces and file.blocks.
  // E_ABORT can come only between faces, after the first one is written.
  for (UINT face = 0; face < 6; ++face) {
    if (face > 0 && win::WorkStopped("cube face")) return E_ABORT;
    std::vector<Image> images;
    // file is const here, so each face's levels are copied into FaceLevels, not moved.
    HRESULT hr = FaceLevels(file.faces[face], size, size, cube->GetLevelCount(), p, &images);
    if (SUCCEEDED(hr))
      hr = d3dx::WriteCubeLevels(cube, D3DCUBEMAP_FACES(face), 0, images, RawBlocksFor(file, face, format, size, size, p));
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

HRESULT CubeFromImage(IDirect3DDevice8* device, const ImageFile& file, LoadParams p, IDirect3DCubeTexture8** out) {
  // Only a file decoded as a cube with exactly six faces is taken. A flat picture also leaves the
  // refusal text with KeepRefusal.
  if (!file.cube) {
    d3dx::KeepRefusal("a flat picture, not a cube map of six faces");
    return D3DXERR_INVALIDDATA;
  }
  if (file.faces.size() != 6) return D3DXERR_INVALIDDATA;
  // Size comes from p.width alone. The cube callers set width and height to the same size.
  UINT size = (p.width == 0 || p.width == D3DX_DEFAULT) ? file.width : p.width;
  UINT levels = p.mipLevels;
  D3DFORMAT format = (p.format == D3DFMT_UNKNOWN || p.format == D3DFORMAT(D3DX_DEFAULT))
                         ? FormatForFile(file.format, p.colorKey)
                         : p.format;
  // The requirements may round size to a power of two, clamp it to the device maximum, and replace
  // levels and format.
  HRESULT hr = D3DXCheckCubeTextureRequirements(device, &size, &levels, p.usage, &format, p.pool);
  if (FAILED(hr)) return hr;
  if (!d3dx::CanConvert(format)) return D3DERR_WRONGTEXTUREFORMAT;
  IDirect3DCubeTexture8* cube = nullptr;
  hr = device->CreateCubeTexture(size, levels, p.usage, format, p.pool, &cube);
  if (FAILED(hr)) return hr;
  hr = WriteCubeFaces(cube, file, size, p, format);
  // An abort is not retried, and neither is a failure outside the default pool. A default-pool
  // write failure is retried through a system-memory copy that UpdateTexture moves into the cube.
  if (FAILED(hr) && hr != E_ABORT && p.pool == D3DPOOL_DEFAULT) {
    // Not lockable: fill a system-memory cube and let the device copy it.
    IDirect3DCubeTexture8* staging = nullptr;
    // The staging cube takes the level count the real cube got, so each level has a counterpart
    // for UpdateTexture.
    hr = device->CreateCubeTexture(size, cube->GetLevelCount(), 0, format, D3DPOOL_SYSTEMMEM, &staging);
    if (SUCCEEDED(hr)) {
      hr = WriteCubeFaces(staging, file, size, p, format);
      if (SUCCEEDED(hr)) hr = device->UpdateTexture(staging, cube);
      // The staging cube is released whether or not the copy succeeded.
      staging->Release();
    }
  }
  if (FAILED(hr)) {
    // The cube is released on any failure, including a failed staging copy.
    cube->Release();
    return hr;
  }
  *out = cube;
  return D3D_OK;
}

HRESULT LoadCubeTexture(IDirect3DDevice8* device, const void* data, std::size_t size, LoadParams p,
                        D3DXIMAGE_INFO* info, IDirect3DCubeTexture8** out) {
  D3D8BackgroundWork background;
  HRESULT hr = ResolveParams(p);
  if (SUCCEEDED(hr)) hr = DeviceTakes(device, p.pool);
  if (FAILED(hr)) return hr;
  ImageFile file;
  // Without a target the whole picture is decoded into file, so CubeFromImage has every face to
  // write.
  hr = d3dx::DecodeImage(data, size, file);
  IDirect3DCubeTexture8* cube = nullptr;
  if (SUCCEEDED(hr)) hr = CubeFromImage(device, file, p, &cube);
  return HandOut(device, p.pool, hr, file, info, cube, out);
}

// A null path reads nothing and counts as not found.
bool ReadFileBytes(LPCSTR path, std::vector<std::uint8_t>& bytes) { return path && d3dx::ReadWholeFile(path, bytes); }

// A bitmap resource may hold a packed DIB (header, colour table, pixels) as Windows keeps
// bitmaps: give it the file header a BMP file has.
std::vector<std::uint8_t> AsBmpFile(const std::uint8_t* data, std::size_t size) {
  // Data that already starts with the BMP signature "BM" is returned as a copy, unchanged.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return {data, data + size};
  if (size < 16) return {};
  const std::uint32_t header = d3dx::LoadLE32(data);
  // The first field of a DIB is its header size. Only 12, the core header, or 40 and above, the
  // info headers, are taken, and none larger than the data itself.
  if (header != 12 && header < 40) return {};
  if (header > size) return {};
  std::uint32_t bits, colors = 0, masks = 0, entry = 4;
  // The core header keeps the bit count at offset 10 with 3-byte colour entries. The info headers
  // keep it at 14, the used-colour count at 32 and the compression at 16, with 4-byte entries.
  if (header == 12) {
    bits = d3dx::LoadLE16(data + 10);
    entry = 3;
  } else {
    if (size < 36) return {};
    bits = d3dx::LoadLE16(data + 14);
    colors = d3dx::LoadLE32(data + 32);
    // A 40-byte header with BI_BITFIELDS compression (3) is followed by three 4-byte colour masks
    // before the colour table.
    if (header == 40 && d3dx::LoadLE32(data + 16) == 3) masks = 12;
  }
  // A zero colour count at 8 bits or fewer means the full table, for example 1 << 8 = 256 entries.
  if (bits <= 8 && colors == 0) colors = 1u << bits;
  if (colors > 256) return {};
  std::vector<std::uint8_t> out(14, 0);
  out[0] = 'B';
  out[1] = 'M';
  d3dx::StoreLE32(&out[2], std::uint32_t(14 + size));
  // The pixel offset counts the 14-byte file header, the DIB header, any masks and the colour
  // table. An 8-bit DIB with a 40-byte header and 256 colours gives 14 + 40 + 0 + 1024 = 1078.
  d3dx::StoreLE32(&out[10], 14 + header + masks + colors * entry);
  out.insert(out.end(), data, data + size);
  return out;
}

}  // namespace

HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* pDevice, UINT* pWidth, UINT* pHeight, UINT* pNumMipLevels,
                                     DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool) {
  if (!pDevice) return D3DERR_INVALIDCALL;
  D3DCAPS8 caps{};
  HRESULT hr = pDevice->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  // A null pointer counts as a default request, and nothing is written back through it.
  UINT w = pWidth ? *pWidth : D3DX_DEFAULT, h = pHeight ? *pHeight : D3DX_DEFAULT;
  const bool noWidth = w == 0 || w == D3DX_DEFAULT, noHeight = h == 0 || h == D3DX_DEFAULT;
  // With no size given, 256x256 is used. With only one side given, the other copies it, so a width
  // of 300 alone gives 300x300.
  if (noWidth && noHeight) w = h = 256;
  else if (noWidth) w = h;
  else if (noHeight) h = w;
  UINT levels = pNumMipLevels ? *pNumMipLevels : D3DX_DEFAULT;
  // Devices that take non-power-of-two sizes only conditionally take them for single levels.
  const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                    !((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && levels == 1);
  // 300x300 becomes 512x512 here, and a square-only device then takes the larger side for both.
  if (pow2) w = NextPow2(w), h = NextPow2(h);
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
  if (caps.MaxTextureWidth && w > caps.MaxTextureWidth) w = caps.MaxTextureWidth;
  if (caps.MaxTextureHeight && h > caps.MaxTextureHeight) h = caps.MaxTextureHeight;
  const UINT full = d3dx::FullMipCount(w, h);
  // 0, D3DX_DEFAULT or more levels than the size allows all give the full chain for the rounded
  // and clamped size.
  if (levels == 0 || levels == D3DX_DEFAULT || levels > full) levels = full;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) levels = 1;
  // The format is chosen last, by PickFormat against the device, and all outputs are written back
  // together once every step has run.
  const D3DFORMAT format = PickFormat(pDevice, pFormat ? *pFormat : D3DFMT_UNKNOWN, Usage, D3DRTYPE_TEXTURE);
  if (pWidth) *pWidth = w;
  if (pHeight) *pHeight = h;
  if (pNumMipLevels) *pNumMipLevels = levels;
  if (pFormat) *pFormat = format;
  return D3D_OK;
}

HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice8* pDevice, UINT* pSize, UINT* pNumMipLevels, DWORD Usage,
                                         D3DFORMAT* pFormat, D3DPOOL Pool) {
  if (!pDevice) return D3DERR_INVALIDCALL;
  D3DCAPS8 caps{};
  HRESULT hr = pDevice->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  // A device without cube maps is refused outright; the flat-texture check has no such refusal.
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_NOTAVAILABLE;
  UINT size = pSize ? *pSize : D3DX_DEFAULT;
  // A missing or default size means 256.
  if (size == 0 || size == D3DX_DEFAULT) size = 256;
  if (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) size = NextPow2(size);
  // Cube faces are square, so only the width maximum clamps the size.
  if (caps.MaxTextureWidth && size > caps.MaxTextureWidth) size = caps.MaxTextureWidth;
  UINT levels = pNumMipLevels ? *pNumMipLevels : D3DX_DEFAULT;
  const UINT full = d3dx::FullMipCount(size, size);
  if (levels == 0 || levels == D3DX_DEFAULT || levels > full) levels = full;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP)) levels = 1;
  const D3DFORMAT format = PickFormat(pDevice, pFormat ? *pFormat : D3DFMT_UNKNOWN, Usage, D3DRTYPE_CUBETEXTURE);
  if (pSize) *pSize = size;
  if (pNumMipLevels) *pNumMipLevels = levels;
  if (pFormat) *pFormat = format;
  return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) {
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  D3D8BackgroundWork background;  // the GL storage of a large texture comes in pieces
  HRESULT hr = D3DXCheckTextureRequirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool);
  if (FAILED(hr)) return hr;
  // Width, height, levels and format have been replaced by what the device can take, so the
  // creation uses the adjusted values.
  return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture);
}

HRESULT D3DXCreateCubeTexture(IDirect3DDevice8* pDevice, UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) {
  if (!pDevice || !ppCubeTexture) return D3DERR_INVALIDCALL;
  D3D8BackgroundWork background;
  HRESULT hr = D3DXCheckCubeTextureRequirements(pDevice, &Size, &MipLevels, Usage, &Format, Pool);
  if (FAILED(hr)) return hr;
  return pDevice->CreateCubeTexture(Size, MipLevels, Usage, Format, Pool, ppCubeTexture);
}

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
  if (!pSrcData || !pSrcInfo) return D3DERR_INVALIDCALL;
  ImageFile file;
  const HRESULT hr = d3dx::DecodeImage(pSrcData, SrcDataSize, file, true);
  // pSrcInfo is filled only on success, and a failed decode leaves it untouched.
  if (SUCCEEDED(hr)) FillInfo(file, pSrcInfo);
  return hr;
}

HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
  if (!pSrcFile || !pSrcInfo) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  if (!d3dx::ReadWholeFile(pSrcFile, bytes)) return D3DERR_NOTFOUND;
  // The whole file is read into memory, then handled as an in-memory image.
  return D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), pSrcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture8** ppTexture) {
  // Empty data is refused before any decoding or device work.
  if (!pDevice || !ppTexture || !pSrcData || SrcDataSize == 0) return D3DERR_INVALIDCALL;
  return LoadTexture(pDevice, pSrcData, SrcDataSize,
                     {Width, Height, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey}, pSrcInfo, ppTexture);
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture8** ppTexture) {
  // Defaults throughout: file size and format, a full mip chain, usage 0, the managed pool,
  // default filters and no colour key.
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture8** ppTexture) {
  if (!pDevice || !ppTexture || !pSrcFile) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  // A file that cannot be read gives D3DERR_NOTFOUND before the device is touched.
  if (!ReadFileBytes(pSrcFile, bytes)) return D3DERR_NOTFOUND;
  return LoadTexture(pDevice, bytes.data(), bytes.size(),
                     {Width, Height, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey}, pSrcInfo, ppTexture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, IDirect3DTexture8** ppTexture) {
  return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                      nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromResourceExA(IDirect3DDevice8* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                         UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                         D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DTexture8** ppTexture) {
  if (!pDevice || !ppTexture || !pSrcResource) return D3DERR_INVALIDCALL;
  // A numeric resource id is looked up by its decimal text, so the id 101 becomes "101".
  const std::string name = IS_INTRESOURCE(pSrcResource)
                               ? std::to_string(reinterpret_cast<UINT_PTR>(pSrcResource))
                               : std::string(pSrcResource);
  // Resources are registered under the module's Windows file name ("NAME.dll"); the loaded
  // file here may be "NAME.so" or the program without an extension.
  std::string file = win::GetModuleFileNameString(hSrcModule);
  // With no '/' the whole name is kept, since npos + 1 wraps to 0, and with no '.' the stem is the
  // whole name. "/x/NAME.so" tries "NAME.so", "NAME.dll", then "NAME.exe".
  file = file.substr(file.find_last_of('/') + 1);
  const std::string stem = file.substr(0, file.find_last_of('.'));
  for (const std::string& module : {file, stem + ".dll", stem + ".exe"}) {
    // Within each module name, a bitmap resource is looked for before raw data. The first hit
    // decides the result, and later names are not tried.
    if (win::ResourceData bmp = win::FindResourceData(module, "RT_BITMAP", name)) {
      const std::vector<std::uint8_t> bytes = AsBmpFile(static_cast<const std::uint8_t*>(bmp.data), bmp.size);
      // A bitmap that cannot be given a BMP file header fails the load without trying the
      // remaining module names.
      if (bytes.empty()) return D3DXERR_INVALIDDATA;
      return D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes.data(), UINT(bytes.size()), Width, Height,
                                                 MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey,
                                                 pSrcInfo, pPalette, ppTexture);
    }
    if (win::ResourceData raw = win::FindResourceData(module, "RT_RCDATA", name))
      return D3DXCreateTextureFromFileInMemoryEx(pDevice, raw.data, UINT(raw.size), Width, Height, MipLevels,
                                                 Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo,
                                                 pPalette, ppTexture);
  }
  // No module name held the resource as a bitmap or as raw data.
  return D3DXERR_INVALIDDATA;
}

HRESULT D3DXCreateTextureFromResourceA(IDirect3DDevice8* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                       IDirect3DTexture8** ppTexture) {
  return D3DXCreateTextureFromResourceExA(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT,
                                          D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                          D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture8** ppCubeTexture) {
  if (!pDevice || !ppCubeTexture || !pSrcData || SrcDataSize == 0) return D3DERR_INVALIDCALL;
  // The one cube size fills both the width and the height of the load parameters.
  return LoadCubeTexture(pDevice, pSrcData, SrcDataSize,
                         {Size, Size, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey}, pSrcInfo,
                         ppCubeTexture);
}

HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                         DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                         DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                         PALETTEENTRY* pPalette, IDirect3DCubeTexture8** ppCubeTexture) {
  if (!pDevice || !ppCubeTexture || !pSrcFile) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(pSrcFile, bytes)) return D3DERR_NOTFOUND;
  return LoadCubeTexture(pDevice, bytes.data(), bytes.size(),
                         {Size, Size, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey}, pSrcInfo,
                         ppCubeTexture);
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice8* pDevice, LPCSTR pSrcFile,
                                       IDirect3DCubeTexture8** ppCubeTexture) {
  // The same defaults as the flat loader, with a default size that CubeFromImage takes from the
  // file.
  return D3DXCreateCubeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                          D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                          ppCubeTexture);
}
