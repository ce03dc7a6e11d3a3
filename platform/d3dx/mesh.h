// The D3DX mesh container: a triangle list in device vertex and index buffers, one attribute
// (subset id) per face and an attribute table of face and vertex ranges, as the model import,
// the Qmx writer and the converter preview use it.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"

struct ID3DXBuffer;
struct ID3DXBaseMesh;
struct ID3DXMesh;
using LPD3DXBUFFER = ID3DXBuffer*;
using LPD3DXBASEMESH = ID3DXBaseMesh*;
using LPD3DXMESH = ID3DXMesh*;

// Mesh creation options.
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000
#define D3DXMESH_VB_SHARE 0x1000
#define D3DXMESH_USEHWONLY 0x2000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880
#define D3DXMESH_SOFTWAREPROCESSING 0x18000

#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA MakeHResult(0x88760B59u)
#endif
#define D3DXERR_LOADEDMESHHASNODATA MakeHResult(0x88760B5Au)

// Optimisation flags.
#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000

// An adjacency entry with no neighbour across that edge.
#define D3DX_UNUSED_FACE 0xffffffffu

// One subset of a mesh: its faces and the vertices they use.
struct D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
};
using LPD3DXATTRIBUTERANGE = D3DXATTRIBUTERANGE*;

// A material as a model file gives it: the Direct3D material and its texture file name.
struct D3DXMATERIAL {
  D3DMATERIAL8 MatD3D;
  LPSTR pTextureFilename;
};
using LPD3DXMATERIAL = D3DXMATERIAL*;

// A block of bytes handed out by D3DX (adjacency, materials, remaps).
struct ID3DXBuffer : public IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// Zero-filled buffer of NumBytes bytes.
HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

struct ID3DXBaseMesh : public IUnknown {
  // Sets stream 0 and the indices and draws the faces of that attribute id as triangle lists.
  // The vertex shader is left to the caller, who sets the one it draws the model with.
  virtual HRESULT DrawSubset(DWORD AttribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** ppDevice) = 0;
  // A copy with other options (pool, index size) and another vertex format: components both
  // formats have are copied, new ones are zero.
  virtual HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, IDirect3DDevice8* pDevice, LPD3DXMESH* ppCloneMesh) = 0;
  virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** ppVB) = 0;
  virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** ppIB) = 0;
  virtual HRESULT LockVertexBuffer(DWORD Flags, BYTE** ppData) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD Flags, BYTE** ppData) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  // With a null table: the number of ranges into *pAttribTableSize. Otherwise copies at most
  // *pAttribTableSize ranges and sets it to the number copied.
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) = 0;
  // Three entries per face: the face across edges (0,1), (1,2), (2,0), or D3DX_UNUSED_FACE.
  // Corners whose positions lie within Epsilon of each other count as one.
  virtual HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) = 0;
};

struct ID3DXMesh : public ID3DXBaseMesh {
  virtual HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  // Replaces the attribute table; ranges outside the mesh are refused.
  virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) = 0;
  // ATTRSORT orders the faces by attribute (stably) and builds the attribute table; COMPACT
  // drops vertices no face uses. Vertices are renumbered in the order the faces first use them.
  // pFaceRemap gets, per new face, the old face; ppVertexRemap, per new vertex, the old vertex.
  virtual HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                  DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap) = 0;
};

// Bytes per vertex of a flexible vertex format; 0 for a format without a position.
UINT D3DXGetFVFVertexSize(DWORD FVF);

HRESULT D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF, IDirect3DDevice8* pDevice,
                          LPD3DXMESH* ppMesh);

// Per-vertex normals: the average of the unit normals of the faces around each vertex
// (clockwise faces, left-handed). The mesh's format must hold a normal. Faces share a vertex
// by index, so pAdjacency is not needed and may be null.
HRESULT D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency);

// Reads every mesh of an X file (text or binary, plain or compressed, 32- or 64-bit floats)
// into one mesh: frame transforms applied, polygons split into fans, one vertex per
// position and normal pair, XYZ plus NORMAL and TEX1 where the file has them. Each face's
// attribute is its material number. Materials come as D3DXMATERIAL records (ambient left 0),
// texture names inside the same buffer; the adjacency as GenerateAdjacency(0) gives it.
// ppAdjacency, ppMaterials and pNumMaterials may be null. E_ABORT, and nothing handed out, when
// the thread's stop (win::WorkStopped) is asked for while the file is read.
HRESULT D3DXLoadMeshFromX(LPCSTR pFilename, DWORD Options, IDirect3DDevice8* pDevice, LPD3DXBUFFER* ppAdjacency,
                          LPD3DXBUFFER* ppMaterials, DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
