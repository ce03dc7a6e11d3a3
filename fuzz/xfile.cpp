// X models, text, binary and compressed, as the converter and the model layers load them.
#include <cstdint>

#include "d3dx/d3dx8.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".x");
  IDirect3DDevice8* device = fuzz::Device();
  const char* path = file.Write(data, size);
  LPD3DXBUFFER adjacency = nullptr, materials = nullptr;
  DWORD count = 0;
  LPD3DXMESH mesh = nullptr;
  if (D3DXLoadMeshFromX(path, D3DXMESH_SYSTEMMEM, device, &adjacency, &materials, &count, &mesh) == S_OK) {
    FUZZ_CHECK(mesh != nullptr);
    mesh->Release();
  }
  if (adjacency) adjacency->Release();
  if (materials) materials->Release();
  return 0;
}
