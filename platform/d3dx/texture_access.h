// Reading and writing texture levels as ARGB images through LockRect, with a system-memory
// staging texture for default-pool textures that cannot be locked.
#pragma once

#include <functional>
#include <vector>

#include "d3d8/d3d8.h"
#include "d3dx/image_core.h"

namespace d3dx {

// Compressed blocks to store as they are (one entry per level, may be shorter than the levels).
using RawLevels = std::vector<std::vector<std::uint8_t>>;

HRESULT ReadTextureLevel(IDirect3DTexture8* texture, UINT level, Image& out);
HRESULT ReadCubeLevel(IDirect3DCubeTexture8* cube, D3DCUBEMAP_FACES face, UINT level, Image& out);

// Writes levels first .. first + levels.size() - 1; each image must have its level's size.
// E_ABORT when the work was stopped (win/workstop.h) as a level went up.
HRESULT WriteTextureLevels(IDirect3DTexture8* texture, UINT first, const std::vector<Image>& levels,
                           const RawLevels* raw = nullptr);
// Cube faces are written in place; the cube loader stages default-pool cubes itself.
HRESULT WriteCubeLevels(IDirect3DCubeTexture8* cube, D3DCUBEMAP_FACES face, UINT first,
                        const std::vector<Image>& levels, const RawLevels* raw = nullptr);

// The images of levels 1.. of a chain below `top`, by `filter`.
std::vector<Image> BuildMipChain(Image top, UINT levelCount, DWORD filter);

// Level `first` of the texture is locked whole (`top`) and written: every level below it is
// filtered from the one above, straight from one level's memory into the next one's, and each
// level is unlocked (sent to GL, in pieces) once the next one is made. `goOn`, asked before
// each level, may stop the work with its failure, as a stop of the work (win/workstop.h) does
// with E_ABORT; the levels are unlocked all the same.
HRESULT FilterDownAndUnlock(IDirect3DTexture8* texture, UINT first, D3DLOCKED_RECT top, DWORD filter,
                            const std::function<HRESULT()>& goOn = {});

// D3DX_DEFAULT (and 0) stand for `fallback`; an unknown filter is D3DERR_INVALIDCALL.
HRESULT ResolveFilter(DWORD filter, DWORD fallback, DWORD* out);

}  // namespace d3dx
