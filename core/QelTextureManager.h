// The texture slots the plug-in layers read: textures 0-24 (0-22 from files, 23 and 24 the live
// textures bound to the engine's communication values), bump maps, cube maps and pictures 0-24
// each. Pictures stay in system memory and share one 256 x 256 texture that is filled when a
// layer asks for one.
//
// Slot numbers come from stored records and are not trusted: a slot outside 0..24 is refused
// by the register calls and yields nothing from the queries.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CQel_PlugInCommValue;
class CQelTextureManager_Texture;
class CQelTextureManager_DIB;

class CQelTextureManager {
 public:
  static constexpr int kSlotNum = 25;
  // Texture slots from here on are bound to communication values.
  static constexpr int kFirstLiveSlot = 23;
  static constexpr UINT kPictureTextureSize = 256;

  // Full mip chains for loaded textures; the program sets it from its Mipmap setting before
  // loading anything.
  static bool m_fMakeMipmap;

  CQelTextureManager();
  virtual ~CQelTextureManager();
  CQelTextureManager(const CQelTextureManager&) = delete;
  CQelTextureManager& operator=(const CQelTextureManager&) = delete;

  // The register calls take the texture's reference; a slot already filled gives up its old
  // entry first. E_FAIL (the reference, or the pixels, staying the caller's) for a slot outside
  // 0..24.
  HRESULT RegisterTexture(int slot, D3DPOOL pool, IDirect3DTexture8* texture);
  HRESULT RegisterTexture(int slot, CQel_PlugInCommValue* value);
  HRESULT RegisterBump(int slot, IDirect3DTexture8* texture);
  HRESULT RegisterCube(int slot, IDirect3DCubeTexture8* texture);
  // pixels: width x height 32-bit BGRA pixels, top row first, from the C allocator.
  HRESULT RegisterDIB(int slot, unsigned long width, unsigned long height, void* pixels);
  // Empty one slot (its texture released, or its pixels freed); E_FAIL for a slot outside
  // 0..24.
  HRESULT RemoveTexture(int slot);
  HRESULT RemoveBump(int slot);
  HRESULT RemoveCube(int slot);
  HRESULT RemoveDIB(int slot);

  // The queries add no reference and always return 0; an empty or unknown slot gives null.
  // Slots 23 and 24 give the texture their communication value holds for pos.
  HRESULT QueryTexture(int slot, IDirect3DTexture8*& texture, int pos);
  HRESULT QueryBump(int slot, IDirect3DTexture8*& texture);
  HRESULT QueryCube(int slot, IDirect3DCubeTexture8*& texture);
  // Uploads the picture into the shared picture texture (cleared around it) and returns that
  // texture with the picture's size; layers map it with width / 256 and height / 256. Every
  // call overwrites the texture. The flag has no effect.
  HRESULT RenderFromDIB(int slot, IDirect3DTexture8*& texture, unsigned long& width, unsigned long& height,
                        bool flag);
  void FreeDIB();

  // Creates the shared picture texture; E_FAIL unless its format is A8R8G8B8, R5G6B5 or
  // A1R5G5B5.
  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  // Empties texture slots 0-24 except managed entries (the program registers them again).
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  // Empties the cube, bump and texture slots and releases the picture texture.
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);

  static HRESULT LoadFromFile(IDirect3DDevice8* device, const char* path, IDirect3DTexture8*& texture,
                              D3DPOOL pool);
  static HRESULT CubeMapLoadFromFile(IDirect3DDevice8* device, const char* path, IDirect3DCubeTexture8*& texture);
  // A bitmap resource of a library already loaded under that file name ("SoftBlur_Mixer.dll").
  static HRESULT LoadFromBMPResource(IDirect3DDevice8* device, const char* moduleName, unsigned int resourceId,
                                     IDirect3DTexture8*& texture, D3DPOOL pool);

  IDirect3DTexture8* GetPictureTexture() const { return m_pPictureTexture; }

  // Converts the top-left width x height pixels of a 32-bit BGRA picture (rows of sourceWidth
  // pixels, top row first) into a locked A8R8G8B8, R5G6B5 or A1R5G5B5 surface.
  static void CopyDIB32ToSurface(BYTE* bits, int pitch, D3DFORMAT format, const BYTE* source,
                                 unsigned long sourceWidth, int width, int height);

 private:
  static bool IsSlot(int slot) { return slot >= 0 && slot < kSlotNum; }
  // Releases the entry's texture and deletes it.
  static void FreeEntry(CQelTextureManager_Texture*& entry);
  HRESULT Store(CQelTextureManager_Texture*& place, CQelTextureManager_Texture* entry);

  // Four blocks of 25: textures, bump maps, cube maps (entries of one kind), then pictures.
  CQelTextureManager_Texture* m_pTextures[kSlotNum] = {};
  CQelTextureManager_Texture* m_pBumps[kSlotNum] = {};
  CQelTextureManager_Texture* m_pCubes[kSlotNum] = {};
  CQelTextureManager_DIB* m_pPictures[kSlotNum] = {};
  IDirect3DTexture8* m_pPictureTexture = nullptr;
  D3DSURFACE_DESC m_PictureDesc{};
};
