/*
 * Writes and draws the four movie display shapes. Each draw follows one order: Write fills the
 * engine's dynamic vertex and index buffers and reports where it put them, SetStates binds those
 * buffers with the picture's texture and blend, Draw issues the calls for the shape's camera, and
 * RestoreStates puts back the blend, depth and texture states. The offsets Write returns are the
 * ones SetStates and Draw need, so all four steps belong to the same frame. Flat shapes come from
 * a plane object, and the cubes come from the tables below at 20 bytes per vertex.
 */
#include "MovieShape.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Plane.h"

namespace {

// Face normals and corners of the cube, half-size 2; corner uv are (0, v) (0, 0) (u, v) (u, 0).
constexpr float kCubeNormal[6][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
// Each face lists its corners in the same order as the uv, so corner c takes uv[c].
constexpr float kCubeCorner[6][4][3] = {
    {{-2, -2, -2}, {-2, 2, -2}, {2, -2, -2}, {2, 2, -2}},
    {{2, -2, -2}, {2, 2, -2}, {2, -2, 2}, {2, 2, 2}},
    {{2, -2, 2}, {2, 2, 2}, {-2, -2, 2}, {-2, 2, 2}},
    {{-2, -2, 2}, {-2, 2, 2}, {-2, -2, -2}, {-2, 2, -2}},
    {{-2, 2, -2}, {-2, 2, 2}, {2, 2, -2}, {2, 2, 2}},
    {{-2, -2, 2}, {-2, -2, -2}, {2, -2, 2}, {2, -2, -2}},
};

}  // namespace

// Face f's vertices take slots 4f to 4f+3 and its indices take slots 6f to 6f+5. For example, face
// 2 gives indices 8,9,10,9,11,10 at slots 12 to 17.
void CMovieShape::GenerateCube(void* vertices, WORD* indices, float u, float v, float expansion) {
  const D3DXVECTOR2 uv[4] = {{0.0f, v}, {0.0f, 0.0f}, {u, v}, {u, 0.0f}};
  void* out = vertices;
  for (int f = 0; f < 6; ++f) {
    const D3DXVECTOR3 normal(kCubeNormal[f][0], kCubeNormal[f][1], kCubeNormal[f][2]);
    for (int c = 0; c < 4; ++c) {
      const D3DXVECTOR3 corner(kCubeCorner[f][c][0], kCubeCorner[f][c][1], kCubeCorner[f][c][2]);
      // An expansion of 3.5 moves the front face's corner (-2,-2,-2) along the normal (0,0,-1) to
      // (-2,-2,-5.5).
      out = CDX8w52PrimObject::SetVertex(PRIMVERTEX_POSTEX, kStride, out, corner + normal * expansion, normal, uv[c]);
    }
    if (indices) {
      const WORD b = static_cast<WORD>(4 * f);
      // These are two triangles, (0,1,2) and (1,3,2), over the face's four corners.
      const WORD face[6] = {b, static_cast<WORD>(b + 1), static_cast<WORD>(b + 2),
                            static_cast<WORD>(b + 1), static_cast<WORD>(b + 3), static_cast<WORD>(b + 2)};
      for (int i = 0; i < 6; ++i) indices[6 * f + i] = face[i];
    }
  }
}

bool CMovieShape::Write(int shape, DX8DynamicVB* vb, DX8DynamicIB* ib, int frameWidth, int frameHeight, float u,
                        float v, float time, DWORD& vertexOffset, DWORD& startIndex) {
  // Returns false when the shape is out of range or either buffer or its device buffer is absent,
  // before anything is locked.
  if (shape < 0 || shape >= kNum || !vb || !vb->m_pVB || !ib || !ib->m_pIB) return false;
  const bool flat = shape == kDefault || shape == kRow;
  const DWORD vertexCount = flat ? 4 : 24, indexCount = flat ? 6 : 36;
  void* vertices = vb->Lock(vertexCount * kStride, vertexOffset);
  if (!vertices) return false;
  // The vertex buffer is locked first, so a failed index lock must unlock it again. Otherwise a
  // locked buffer is left behind for the rest of the frame.
  WORD* indices = ib->Lock(indexCount, startIndex);
  if (!indices) {
    vb->Unlock();
    return false;
  }
  if (flat) {
    CDX8w52PrimObj_Plane plane;
    // The plane's height follows the frame. A 320x240 frame gives 240/320 = 0.75, so the plane is
    // 2 x 1.5. A width of 0 or less falls back to 0.75.
    const float aspect = frameWidth > 0 ? static_cast<float>(frameHeight) / static_cast<float>(frameWidth) : 0.75f;
    plane.SetPlane(2.0f, 2.0f * aspect, false);
    plane.m_fUMin = 0.0f;
    plane.m_fVMin = 0.0f;
    plane.m_fUMax = u;
    plane.m_fVMax = v;
    plane.Generate(vertices, indices, kStride, PRIMVERTEX_POSTEX);
  } else {
    // The expansion is (sin(time)+1)*3.5, which swings between 0 and 7. At time 0 it is 3.5.
    GenerateCube(vertices, indices, u, v, shape == kCubeExpand ? (std::sin(time) + 1.0f) * 3.5f : 0.0f);
  }
  ib->Unlock();
  vb->Unlock();
  return true;
}

void CMovieShape::SetStates(IDirect3DDevice8* device, DX8DynamicVB* vb, DX8DynamicIB* ib, DWORD vertexOffset,
                            DWORD vertexShader, IDirect3DTexture8* texture, BYTE blend) {
  device->SetStreamSource(0, vb->m_pVB, kStride);
  // The byte offset from Write becomes the base vertex for the indices. For example, an offset of
  // 400 bytes at 20 bytes per vertex gives base vertex 20, so index 0 names the first vertex
  // written.
  device->SetIndices(ib->m_pIB, vertexOffset / kStride);
  device->SetVertexShader(vertexShader);
  device->SetPixelShader(0);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  // With both factors at ONE, the picture is added to what the frame already holds, or subtracted
  // from it, with no weighting by alpha.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTexture(0, texture);
  // any choice but the first subtracts, also one a stored record carries beyond the list
  device->SetRenderState(D3DRS_BLENDOP, blend == 0 ? D3DBLENDOP_ADD : D3DBLENDOP_REVSUBTRACT);
}

void CMovieShape::RestoreStates(IDirect3DDevice8* device) {
  // The blend operation goes back to ADD so that later blended draws do not inherit the reverse
  // subtraction. Address, filter and culling states are left as SetStates set them.
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetTexture(0, nullptr);
}

void CMovieShape::Draw(IDirect3DDevice8* device, int shape, float time, const D3DXMATRIXA16& projection,
                       DWORD startIndex) {
  // The flat picture takes no camera of its own here: CDX8Shader sets the matrix constant, and the
  // draw covers 4 vertices and 2 triangles.
  if (shape == kDefault) {
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, startIndex, 2);
    return;
  }
  D3DXMATRIXA16 view, world, wvp;
  // The eye moves back as the shape grows: the row is viewed from z = -8, the cube from -20, and
  // the flying-apart cube, whose faces move out by up to 7, from -40.
  const float eyeZ = shape == kRow ? -8.0f : shape == kCube ? -20.0f : -40.0f;
  const D3DXVECTOR3 eye(0.0f, 0.0f, eyeZ), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  if (shape == kRow) {
    // The same 4 vertices are drawn three times, each copy shifted by its x and given its own
    // matrix constant.
    for (float x : {-2.0f, 0.0f, 2.0f}) {
      D3DXMatrixTranslation(&world, x, 0.0f, 0.0f);
      CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
      device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, static_cast<const FLOAT*>(wvp), 4);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, startIndex, 2);
    }
    return;
  }
  const D3DXVECTOR3 axis(1.0f, 1.0f, -0.5f);
  // The cube turns by 2*time radians about the tilted axis (1,1,-0.5).
  D3DXMatrixRotationAxis(&world, &axis, 2.0f * time);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, static_cast<const FLOAT*>(wvp), 4);
  const bool expand = shape == kCubeExpand;
  if (expand) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // the faces are seen from inside too
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, startIndex, 12);
  // CCW culling is set again after the draw for the draws that follow.
  if (expand) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
