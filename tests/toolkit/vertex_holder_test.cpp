// Static vertex holders: plain buffers, point sprites, patches and the environment box.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "DX8CubeEnvBoxVertex.h"
#include "DX8Patch.h"
#include "DX8PointSpriteVertex.h"
#include "DX8Vertex.h"
#include "recording_device.h"

namespace {

using testsupport::RecordingDevice;

// Before any buffer exists, Lock, IndexLock and Unlock all return D3DERR_INVALIDCALL.
TEST(VertexHolder, CreatesPlainBuffersAndPassesLocksThrough) {
  RecordingDevice device;
  CDX8Vertex holder;
  BYTE* data = nullptr;
  EXPECT_EQ(holder.Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(holder.IndexLock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(holder.Unlock(), D3DERR_INVALIDCALL);

  // The vertex buffer is created with FVF 0, and the index buffer always uses 16-bit indices;
  // usage and pool are passed through as given.
  EXPECT_EQ(holder.CreateVertexBuffer(&device, 960, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED), D3D_OK);
  EXPECT_EQ(holder.CreateIndexBuffer(&device, 120, 0, D3DPOOL_SYSTEMMEM), D3D_OK);
  ASSERT_EQ(device.vbCalls.size(), 1u);
  EXPECT_EQ(device.vbCalls[0].length, 960u);
  EXPECT_EQ(device.vbCalls[0].usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
  EXPECT_EQ(device.vbCalls[0].fvfOrFormat, 0u);
  EXPECT_EQ(device.vbCalls[0].pool, D3DPOOL_MANAGED);
  EXPECT_EQ(device.ibCalls[0].fvfOrFormat, static_cast<DWORD>(D3DFMT_INDEX16));
  EXPECT_EQ(device.ibCalls[0].pool, D3DPOOL_SYSTEMMEM);

  // The returned pointer is the buffer's start plus the offset of 32, and the lock flags reach the
  // device untouched.
  EXPECT_EQ(holder.Lock(32, 64, &data, D3DLOCK_NOSYSLOCK), D3D_OK);
  EXPECT_EQ(data, device.vertexBuffers[0]->bytes.data() + 32);
  EXPECT_EQ(device.vertexBuffers[0]->locks.back().flags, static_cast<DWORD>(D3DLOCK_NOSYSLOCK));
  EXPECT_EQ(holder.Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);  // the device's answer, unchanged
  EXPECT_EQ(holder.Unlock(), D3D_OK);
  EXPECT_EQ(holder.IndexLock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(holder.IndexUnlock(), D3D_OK);

  // Creating again replaces the buffer without leaking the old one.
  EXPECT_EQ(holder.CreateVertexBuffer(&device, 96, 0, D3DPOOL_MANAGED), D3D_OK);
  // After the swap the old buffer holds only one reference and the holder points at the new one.
  EXPECT_EQ(device.vertexBuffers[0]->refs, 1u);
  EXPECT_EQ(holder.m_pVB, device.vertexBuffers[1]);

  device.failCreateBuffers = true;
  // A failed creation leaves the holder with no buffer and returns the device's error.
  EXPECT_EQ(holder.CreateVertexBuffer(&device, 96, 0, D3DPOOL_MANAGED), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(holder.m_pVB, nullptr);
}

// The FVF stays 0 until SetD3DFVF stores one.
TEST(VertexHolder, PointSpritesAddPointUsageAndTheStoredFVF) {
  RecordingDevice device;
  CDX8PointSpriteVertex sprites;
  EXPECT_EQ(sprites.m_dwFVF, 0u);
  sprites.SetD3DFVF(0x62);
  EXPECT_EQ(sprites.CreateVertexBuffer(&device, 1600, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT), D3D_OK);
  ASSERT_EQ(device.vbCalls.size(), 1u);
  // D3DUSAGE_POINTS (0x40) is added to the caller's D3DUSAGE_WRITEONLY (0x08), and the stored FVF
  // is passed as given.
  EXPECT_EQ(device.vbCalls[0].usage, 0x48u);
  EXPECT_EQ(device.vbCalls[0].fvfOrFormat, 0x62u);
  BYTE* data = nullptr;
  EXPECT_EQ(sprites.Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(sprites.Unlock(), D3D_OK);
}

// A handle of 0 means no patch: DeletePatch then returns 0 without calling the device.
TEST(VertexHolder, PatchBufferAndHandle) {
  RecordingDevice device;
  CDX8Patch patch;
  EXPECT_EQ(patch.GetPatchHandle(), 0u);
  EXPECT_EQ(patch.DeletePatch(&device), 0);
  EXPECT_EQ(device.patchCalls, 0);

  CDX8Vertex& base = patch;  // slot 1 is the patch's own
  // Even when called through the base, creation adds D3DUSAGE_RTPATCHES (0x80) to write-only.
  EXPECT_EQ(base.CreateVertexBuffer(&device, 640, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED), D3D_OK);
  EXPECT_EQ(device.vbCalls[0].usage, 0x88u);
  EXPECT_EQ(device.vbCalls[0].fvfOrFormat, 0u);

  patch.m_dwPatchHandle = 5;
  patch.GetPatchInfo()->Width = 4;
  const float segs[4] = {8, 8, 8, 8};
  // Drawing and deleting make two device calls. The delete clears the handle, so a second delete
  // does nothing.
  EXPECT_EQ(patch.DrawRectPatch(&device, segs), D3D_OK);
  EXPECT_EQ(patch.DeletePatch(&device), D3D_OK);
  EXPECT_EQ(device.patchCalls, 2);
  EXPECT_EQ(patch.GetPatchHandle(), 0u);
  EXPECT_EQ(patch.DeletePatch(&device), 0);
  EXPECT_EQ(device.patchCalls, 2);
}

// SetStreamIndices fails until GenerateEnvBox has built the buffers, and it leaves the stream
// unset.
TEST(EnvBox, StreamsBeforeGenerationFail) {
  RecordingDevice device;
  CDX8CubeEnvBoxVertex box;
  EXPECT_EQ(box.SetStreamIndices(&device), E_FAIL);
  EXPECT_EQ(device.streamVB, nullptr);
}

TEST(EnvBox, UnitCubeOfEightCornersAndTwelveInwardTriangles) {
  RecordingDevice device;
  CDX8CubeEnvBoxVertex box;
  ASSERT_EQ(box.GenerateEnvBox(&device), S_OK);
  ASSERT_EQ(device.vbCalls.size(), 1u);
  // 8 corners of three floats make 96 bytes; 36 WORD indices make 72. Both buffers are unlocked
  // once filled.
  EXPECT_EQ(device.vbCalls[0].length, 96u);
  EXPECT_EQ(device.vbCalls[0].usage, 0u);
  EXPECT_EQ(device.vbCalls[0].fvfOrFormat, static_cast<DWORD>(D3DFVF_XYZ));
  EXPECT_EQ(device.vbCalls[0].pool, D3DPOOL_MANAGED);
  ASSERT_EQ(device.ibCalls.size(), 1u);
  EXPECT_EQ(device.ibCalls[0].length, 72u);
  EXPECT_EQ(device.ibCalls[0].pool, D3DPOOL_MANAGED);
  EXPECT_FALSE(device.vertexBuffers[0]->locked);
  EXPECT_FALSE(device.indexBuffers[0]->locked);

  float corners[8][3];
  std::memcpy(corners, device.vertexBuffers[0]->bytes.data(), sizeof corners);
  for (int i = 0; i < 8; ++i) {
    // Bit 0 of the corner number picks x, bit 1 picks y and bit 2 picks z, each as +1 or -1.
    EXPECT_EQ(corners[i][0], (i & 1) ? 1.0f : -1.0f) << i;
    EXPECT_EQ(corners[i][1], (i & 2) ? 1.0f : -1.0f) << i;
    EXPECT_EQ(corners[i][2], (i & 4) ? 1.0f : -1.0f) << i;
  }
  WORD indices[36];
  std::memcpy(indices, device.indexBuffers[0]->bytes.data(), sizeof indices);
  std::set<int> faces;
  for (int t = 0; t < 12; ++t) {
    const float* p[3] = {corners[indices[3 * t]], corners[indices[3 * t + 1]], corners[indices[3 * t + 2]]};
    // All three on one face of the cube...
    int axis = -1;
    for (int a = 0; a < 3; ++a)
      if (p[0][a] == p[1][a] && p[1][a] == p[2][a]) axis = a;
    ASSERT_GE(axis, 0) << "triangle " << t;
    // The face is encoded as axis × 2 plus its sign, so six distinct values mean every face is
    // covered.
    faces.insert(axis * 2 + (p[0][axis] > 0));
    // ...and all turned the same way: towards the camera at the centre.
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // A normal component whose sign is opposite to the face's coordinate points into the cube.
    EXPECT_LT(n[axis] * p[0][axis], 0.0f) << "triangle " << t;
  }
  EXPECT_EQ(faces.size(), 6u);

  EXPECT_EQ(box.SetStreamIndices(&device), S_OK);
  EXPECT_EQ(device.streamVB, device.vertexBuffers[0]);
  // The stride is 12, one float3 per corner, and the draw covers all 8 corners as 12 triangles.
  EXPECT_EQ(device.streamStride, 12u);
  EXPECT_EQ(device.indices, device.indexBuffers[0]);
  EXPECT_EQ(device.baseVertex, 0u);
  EXPECT_EQ(box.Draw(&device), D3D_OK);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(device.draws[0].numVertices, 8u);
  EXPECT_EQ(device.draws[0].startIndex, 0u);
  EXPECT_EQ(device.draws[0].primCount, 12u);
}

TEST(EnvBox, CreationFailureIsReturned) {
  RecordingDevice device;
  device.failCreateBuffers = true;
  CDX8CubeEnvBoxVertex box;
  // The creation error is returned, and no stream can be set afterwards.
  EXPECT_EQ(box.GenerateEnvBox(&device), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(box.SetStreamIndices(&device), E_FAIL);
}

}  // namespace
