// DXF models of 3DFACE entities, as the converter imports them.
#include <cstdint>

#include "DXFReader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".dxf");
  IDirect3DDevice8* device = fuzz::Device();
  const char* path = file.Write(data, size);
  CDXFReader reader;
  if (!reader.Open(path)) return 0;
  LPD3DXMESH mesh = nullptr;
  if (reader.CreateMesh(device, &mesh) == S_OK) {
    FUZZ_CHECK(mesh != nullptr);
    mesh->Release();
  }
  return 0;
}
