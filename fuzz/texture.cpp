// Texture files (BMP, PNG, JPEG, TGA, DDS): the picture's header, the decode and the load into a
// device texture, as the texture manager and the layers do it.
#include <cstdint>

#include "d3dx/d3dx8.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IDirect3DDevice8* device = fuzz::Device();
  D3DXIMAGE_INFO info{};
  if (D3DXGetImageInfoFromFileInMemory(data, static_cast<UINT>(size), &info) != S_OK) return 0;
  IDirect3DTexture8* texture = nullptr;
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, data, static_cast<UINT>(size), D3DX_DEFAULT, D3DX_DEFAULT,
                                                         D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                         D3DX_DEFAULT, 0, &info, nullptr, &texture);
  if (hr == S_OK) {
    FUZZ_CHECK(texture != nullptr);
    texture->Release();
  }
  return 0;
}
