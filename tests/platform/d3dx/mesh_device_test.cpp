// The mesh container over the real device: buffers in the pools the options name, a clone
// into the default pool, and DrawSubset drawing only its own faces.
#include "d3dx/mesh.h"

#include "D3D8Fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class MeshOnDevice : public d3d8test::DeviceTest {};

// Two squares in back-buffer pixels: the left one of faces with attribute 0, the right one 1,
// interleaved so that the attribute sort has work to do.
ID3DXMesh* TwoSquares(IDirect3DDevice8* dev) {
  ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, dev, &mesh), D3D_OK);
  if (!mesh) return nullptr;
  const float v[8][3] = {{0, 0, 0.5f},  {32, 0, 0.5f}, {32, 64, 0.5f}, {0, 64, 0.5f},
                         {32, 0, 0.5f}, {64, 0, 0.5f}, {64, 64, 0.5f}, {32, 64, 0.5f}};
  const WORD idx[12] = {4, 5, 6, 0, 1, 2, 4, 6, 7, 0, 2, 3};
  const DWORD attr[4] = {1, 0, 1, 0};
  BYTE* p = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(0, &p), D3D_OK);
  std::memcpy(p, v, sizeof v);
  mesh->UnlockVertexBuffer();
  EXPECT_EQ(mesh->LockIndexBuffer(0, &p), D3D_OK);
  std::memcpy(p, idx, sizeof idx);
  mesh->UnlockIndexBuffer();
  DWORD* a = nullptr;
  mesh->LockAttributeBuffer(0, &a);
  std::memcpy(a, attr, sizeof attr);
  mesh->UnlockAttributeBuffer();
  return mesh;
}

}  // namespace

TEST_F(MeshOnDevice, DefaultPoolCloneDrawsOneSubset) {
  ID3DXMesh* system = TwoSquares(dev_);
  ASSERT_NE(system, nullptr);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(system->GetVertexBuffer(&vb), D3D_OK);
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
  vb->Release();
  ASSERT_EQ(system->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);

  ID3DXMesh* device = nullptr;
  ASSERT_EQ(system->CloneMeshFVF(0, D3DFVF_XYZ, dev_, &device), D3D_OK);
  ASSERT_EQ(device->GetVertexBuffer(&vb), D3D_OK);
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  vb->Release();

  const DWORD shader = MakeVertexShader(d3d8test::PositionDeclaration(), d3d8test::kTransformColourShader);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetVertexShader(shader);
  LoadScreenTransform();
  LoadColour(1, 0, 0, 1);
  EXPECT_EQ(device->DrawSubset(1), D3D_OK);
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
  const auto pixels = ReadBackBuffer();
  EXPECT_TRUE(d3d8test::Near(pixels[32 * kSize + 48], 1, 0, 0, 1)) << "right square, subset 1";
  EXPECT_TRUE(d3d8test::Near(pixels[32 * kSize + 16], 0, 0, 0, 1)) << "left square, subset 0";

  // The default-pool copy reads back as it was written.
  ID3DXMesh* back = nullptr;
  ASSERT_EQ(device->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, dev_, &back), D3D_OK);
  EXPECT_EQ(D3DXComputeNormals(back, nullptr), D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(back->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
  float first[8];
  std::memcpy(first, p, sizeof first);
  back->UnlockVertexBuffer();
  EXPECT_EQ(first[0], 0.0f);  // the left square comes first after the sort
  EXPECT_EQ(first[1], 0.0f);
  EXPECT_EQ(std::abs(first[5]), 1.0f);  // a flat square's normal is along z
  dev_->SetVertexShader(0);
  dev_->DeleteVertexShader(shader);
  back->Release();
  device->Release();
  system->Release();
}
