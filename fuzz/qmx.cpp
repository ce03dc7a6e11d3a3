// Qmx models, the binary file and the mesh text form, loaded and generated into vertices.
#include <cstdint>
#include <vector>

#include "DX8w52PrimObj_Mesh.h"
#include "fuzz_support.h"

namespace {

void Generate(CDX8w52PrimObj_Mesh& mesh) {
  const DWORD vertices = mesh.GetNumVertices(), indices = mesh.GetNumIndices();
  if (vertices > 0x10000 || indices > (1u << 22)) return;  // a reader that let such a model in is seen by ASan
  std::vector<BYTE> vb(std::size_t(vertices) * 56 + 56);
  std::vector<WORD> ib(std::size_t(indices) + 1);
  mesh.Generate(vb.data(), ib.data(), 56, PRIMVERTEX_BUMP);
  mesh.Generate(vb.data(), ib.data(), 32, PRIMVERTEX_POSNORMTEX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".qmx");
  const char* path = file.Write(data, size);
  {
    CDX8w52PrimObj_Mesh mesh;
    if (mesh.LoadfromFile(path) == S_OK) Generate(mesh);
  }
  {
    CDX8w52PrimObj_Mesh mesh;
    if (mesh.LoadfromTxtFile(path) == S_OK) Generate(mesh);
  }
  return 0;
}
