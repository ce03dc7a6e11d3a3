// A model of the Qmx file format in memory: a triangle list with D3DX attribute ranges and
// materials, 32-byte vertices kept in the 56-byte bump layout, 16-bit indices, an optional icon
// and a cull flag. Feeds its geometry through the common generator interface.
#pragma once

#include "DX8w52PrimObject.h"
#include "d3dx/d3dx8.h"
#include "win/types.h"

class CDX8w52PrimObj_Mesh : public CDX8w52PrimObject {
 public:
  // The reader refuses files with more attribute ranges than this.
  static constexpr DWORD kMaxAttributes = 4096;

  CDX8w52PrimObj_Mesh();
  ~CDX8w52PrimObj_Mesh() override;
  CDX8w52PrimObj_Mesh(const CDX8w52PrimObj_Mesh&) = delete;
  CDX8w52PrimObj_Mesh& operator=(const CDX8w52PrimObj_Mesh&) = delete;

  // Writes position, normal, u, v of every vertex in the kind and stride given, then the indices.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override { return m_dwNumVertices; }
  DWORD GetNumIndices() override { return m_dwNumIndices; }

  // Reads a Qmx file (the path, else the same name under the media folder's 3DModel). A broken
  // file is refused with E_FAIL; a read the thread's stop ends (win::WorkStopped) gives E_ABORT.
  // Either way the mesh then holds no geometry.
  HRESULT LoadfromFile(const char* pPath);
  // Reads the mesh text form: recentred and scaled to radius 4, winding reversed.
  HRESULT LoadfromTxtFile(const char* pPath);
  // Writes a Qmx file from a D3DX mesh of 32-byte vertices (FVF 0x112) and 16-bit indices.
  // pSelect (one flag per attribute range) picks the ranges to write; null writes them all.
  // Both writers store the file whole: on failure an earlier file is untouched and errno holds
  // the system's reason (0 when the model itself was refused).
  static HRESULT SavetoFile(const char* pPath, ID3DXBaseMesh* pMesh, const D3DMATERIAL8* pMaterials, DWORD dwCount,
                            const bool* pSelect, DWORD dwIconSize, const BYTE* pIconData, bool bCull);
  // Writes this model as a Qmx file.
  HRESULT SavetoFile(const char* pPath);

  void SetIconData(DWORD dwSize, const BYTE* pData);
  // Owned by the mesh; null and 0 when there is none.
  BYTE* GetIconData(DWORD& dwSize) const {
    dwSize = m_dwIconSize;
    return m_pIconData;
  }
  bool IsCull() const { return m_bCull; }

  // Fills the tangent basis of every vertex; E_ABORT, the basis half made, when the thread's
  // stop ends it.
  HRESULT ComputeTangent();
  // Copies the 56-byte vertices and the indices as they are.
  void GenerateBump(void* pVertex, WORD* pIndex);

  // Read directly by the model layers, which draw range by range.
  D3DMATERIAL8* m_pMaterials;  // one per attribute range; null when the file has none
  CDX8w52PrimObjectBumpVertex* m_pVertices;
  WORD* m_pIndices;
  DWORD m_dwNumVertices;
  DWORD m_dwNumIndices;
  DWORD m_dwIconSize;
  BYTE* m_pIconData;
  bool m_bCull;
  D3DXATTRIBUTERANGE* m_pAttribTable;
  DWORD m_dwNumAttrib;

 private:
  void ReleaseGeometry();
};
