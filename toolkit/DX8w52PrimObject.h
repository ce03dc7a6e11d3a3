// Base of every procedural geometry generator: the owner locks room in a buffer of its own and
// the generator writes its vertices there in one of the fixed vertex kinds below. Also the
// per-kind vertex writers shared by the generators, the engine and the plug-ins.
#pragma once

#include <vector>

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

// Vertex kinds (the kind argument of Generate and of the writers). Kinds 2 and 3 and any value
// outside 0-6 write nothing; the writers still advance by the stride.
enum {
  PRIMVERTEX_POSNORMTEX = 0,  // position, normal, u, v: 32 bytes (FVF 0x112)
  PRIMVERTEX_POSTEX = 1,      // position, u, v: 20 bytes (FVF 0x102)
  PRIMVERTEX_BUMP = 4,        // the 32 bytes of kind 0 written into 56-byte vertices
  PRIMVERTEX_POSNORM = 5,     // position, normal: 24 bytes (FVF 0x012)
  PRIMVERTEX_POS = 6,         // position: 12 bytes (FVF 0x002)
};

struct CDX8w52PrimObjectVertex {
  D3DXVECTOR3 p;
  D3DXVECTOR3 n;
  FLOAT tu, tv;
};

struct CDX8w52PrimObjectTexVertex {
  D3DXVECTOR3 p;
  FLOAT tu, tv;
};

struct CDX8w52PrimObjectNormalVertex {
  D3DXVECTOR3 p;
  D3DXVECTOR3 n;
};

struct CDX8w52PrimObjectPosVertex {
  D3DXVECTOR3 p;
};

// Kind 4 fills only the first 32 bytes; the tangent basis comes from the bump utilities or a mesh.
struct CDX8w52PrimObjectBumpVertex {
  D3DXVECTOR3 p;
  D3DXVECTOR3 n;
  FLOAT tu, tv;
  D3DXVECTOR3 s;
  D3DXVECTOR3 t;
};

static_assert(sizeof(CDX8w52PrimObjectVertex) == 32);
static_assert(sizeof(CDX8w52PrimObjectTexVertex) == 20);
static_assert(sizeof(CDX8w52PrimObjectNormalVertex) == 24);
static_assert(sizeof(CDX8w52PrimObjectPosVertex) == 12);
static_assert(sizeof(CDX8w52PrimObjectBumpVertex) == 56);

class CDX8w52PrimObject {
 public:
  CDX8w52PrimObject();
  virtual ~CDX8w52PrimObject();

  // Writes GetNumVertices vertices of the kind, stride bytes apart, and (where the generator
  // has them) GetNumIndices indices relative to the first vertex written.
  virtual void Generate(void* pVertex, WORD* pIndex, int stride, int kind);
  virtual DWORD GetNumVertices();
  virtual DWORD GetNumIndices();

  // Every writer returns the output advanced by the stride, whatever it wrote.
  static void* SetVertex(int kind, int stride, void* out, const D3DXVECTOR3& pos, const D3DXVECTOR3& normal,
                         const D3DXVECTOR2& uv);
  // u, v = position x, y.
  static void* SetVertex(int kind, int stride, void* out, const D3DXVECTOR3& pos, const D3DXVECTOR3& normal);
  // Only u, v, and only for kinds 0 and 1.
  static void* SetUVVertex(int kind, int stride, void* out, const D3DXVECTOR2& uv);
  // Fixed 36-byte vertex: position, normal, diffuse, u, v.
  static void* SetVertexWithDiffuse(void* out, const D3DXVECTOR3& pos, const D3DXVECTOR3& normal, DWORD diffuse,
                                    const D3DXVECTOR2& uv);
  // Fixed 24-byte vertex: position, diffuse, u, v.
  static void* SetVertexWithDiffuseNoNorm(void* out, const D3DXVECTOR3& pos, DWORD diffuse, const D3DXVECTOR2& uv);
  // Fixed 24-byte vertex: position, normal.
  static void* SetVertexNoTexture(void* out, const D3DXVECTOR3& pos, const D3DXVECTOR3& normal);

  // Smooth normals of an indexed triangle list whose positions the owner moves every frame;
  // writes only the normals (kinds 0 and 5) into the vertex memory.
  void CalcNormalVector(void* pVertex, int kind, const D3DXVECTOR3* pPos, const WORD* pIndex);

 protected:
  // Per-vertex work arrays of CalcNormalVector, kept between frames.
  std::vector<INT> m_FaceCount;
  std::vector<D3DXVECTOR3> m_NormalSum;
};
