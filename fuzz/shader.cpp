// Shader blobs, from shader files: a version token and a GLSL body handed to the device.
#include <cstdint>

#include "DX8Shader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".vsh");
  IDirect3DDevice8* device = fuzz::Device();
  const char* path = file.Write(data, size);
  static const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  for (int kind = 0; kind < 2; ++kind) {
    DWORD handle = 0;
    if (CDX8Shader::LoadAndCreateShader(device, path, kind == 0 ? declaration : nullptr, 0, kind, &handle) == S_OK) {
      if (kind == 0)
        device->DeleteVertexShader(handle);
      else
        device->DeletePixelShader(handle);
    }
  }
  return 0;
}
