/*
 * Draws a grid of boxes whose heights follow the recent sound spectrum. Each Render of pos 0
 * shifts the shared history grid one row and puts the newest spectrum samples in row 0, so pos 1
 * draws whatever pos 0 left. Render fills the engine's dynamic vertex and index buffers with one
 * bottomless box per cell through MakeCube and SetVertex. It aims the camera of the selected "カメラ"
 * entry from a per-pos phase that RestoreDeviceObjects and OnShow reset, then draws everything in
 * one indexed call. RestoreDeviceObjects must run first to fetch the shader and the buffers.
 */
#include "Vym_SoundBlock_Render.h"

#include <cmath>
#include <cstring>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"

namespace {

const char* const kPosNormTextVS = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";      // GUID_POSNORMTEXT_VS
const char* const kPosNormTextNoNLVS = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // GUID_POSNORMTEXT_NO_NL_VS
// The lock sizes, the SetStreamSource stride and the base-vertex division in Render all rest on
// this one value.
constexpr UINT kStride = sizeof(CDX8w52PrimObjectVertex);

}  // namespace

CVym_SoundBlock_Render::CVym_SoundBlock_Render() = default;
CVym_SoundBlock_Render::~CVym_SoundBlock_Render() = default;

void CVym_SoundBlock_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* parameter = RegisterParameter("Parameter");

  m_pCamera = NewLayerEnum(parameter, "カメラ", {"周りを回転", "周りを回転(遠方)", "真上から見下ろす", "ランダム飛行"});

  m_pHeight = NewLayerFloat(parameter, "高さ", 0.5f);
  m_pBlock = NewLayerFloat(parameter, "ブロック", 0.5f);
  m_pBaseHeight = NewLayerFloat(parameter, "基準高", 0.1f);
  m_pCameraSpeed = NewLayerFloat(parameter, "カメラ速度", 0.5f);

  m_pColor = NewLayerColor(parameter, "色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));

  m_pTransparent = NewLayerSwitch(parameter, "透明", "Normal", "Add", 0);
}

HRESULT CVym_SoundBlock_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_SoundBlock_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_SoundBlock_Render::RestoreDeviceObjects(IDirect3DDevice8*) {
  HRESULT hr = QueryLayerShader(this, kPosNormTextVS, m_dwPosNormTextVS);
  if (hr < 0) return hr;
  // The second shader's handle is thrown away, but if it cannot be found the restore still fails.
  DWORD unused = 0;
  hr = QueryShaderHandle(kPosNormTextNoNLVS, &unused);
  if (hr < 0) return hr;

  CQelRenderEngine* engine = GetRenderEngine();
  QueryDynamicBuffers(engine, kStride, m_pDynamicVB, m_pDynamicIB);
  // A restore starts both cameras from phase 0.
  m_fCameraPhase[0] = m_fCameraPhase[1] = 0.0f;
  return 0;
}

HRESULT CVym_SoundBlock_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  // Any non-negative result of the base is reported as 0.
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

void CVym_SoundBlock_Render::OnShow(int pos) { m_fCameraPhase[pos & 1] = 0.0f; }

BYTE CVym_SoundBlock_Render::GetActionStatus() { return 2; }

void CVym_SoundBlock_Render::SetVertex(CDX8w52PrimObjectVertex* vertex, const D3DXVECTOR3& normal, float x, float z,
                                       float y) {
  vertex->p = D3DXVECTOR3(x, y, z);
  vertex->n = normal;
  // x in -32..32 maps to u in 0..1 (x = -32 gives 0, x = 0 gives 0.5); v does the same over z but
  // flipped, so one copy of the texture spans the field.
  vertex->tu = (x + 32.0f) / 64.0f;
  vertex->tv = 1.0f - (z + 32.0f) / 64.0f;
}

void CVym_SoundBlock_Render::MakeCube(float x, float z, float sx, float sz, float height, int& counter,
                                      CDX8w52PrimObjectVertex*& vertex, WORD*& index) {
  const float h = height;
  struct Corner {
    float x, z, y;
  };
  const struct {
    Corner corner[4];
    D3DXVECTOR3 normal;
  } faces[5] = {
      {{{x, z, 0}, {x, z + sz, 0}, {x, z, h}, {x, z + sz, h}}, D3DXVECTOR3(-1.0f, 0.0f, 0.0f)},
      {{{x, z + sz, 0}, {x + sx, z + sz, 0}, {x, z + sz, h}, {x + sx, z + sz, h}}, D3DXVECTOR3(0.0f, 0.0f, 1.0f)},
      {{{x + sx, z, h}, {x + sx, z + sz, h}, {x + sx, z, 0}, {x + sx, z + sz, 0}}, D3DXVECTOR3(1.0f, 0.0f, 0.0f)},
      {{{x, z, h}, {x + sx, z, h}, {x, z, 0}, {x + sx, z, 0}}, D3DXVECTOR3(0.0f, 0.0f, -1.0f)},
      {{{x, z, h}, {x, z + sz, h}, {x + sx, z, h}, {x + sx, z + sz, h}}, D3DXVECTOR3(0.0f, -1.0f, 0.0f)},
  };
  // Each face writes its four corners, then indices 0,1,3 and 0,3,2 relative to counter: two
  // triangles on the 0-3 diagonal. counter counts vertices from the start of this lock, which
  // works because Render passes the lock offset as base vertex index.
  for (const auto& face : faces) {
    for (const Corner& c : face.corner) SetVertex(vertex++, face.normal, c.x, c.z, c.y);
    const int v = counter;
    const int order[6] = {0, 1, 3, 0, 3, 2};
    for (int k : order) *index++ = static_cast<WORD>(v + k);
    counter += 4;
  }
}

void CVym_SoundBlock_Render::ScrollHistory(const float* spectrum) {
  // Source and destination overlap, hence memmove: rows 0..14 move to 1..15 and the old row 15 is
  // lost.
  std::memmove(&m_fHistory[1][0], &m_fHistory[0][0], sizeof(m_fHistory[0]) * (kHistorySize - 1));
  // Column k takes sample 3 + 12k, so samples 3, 15, ... 183; a null spectrum scrolls in a row of
  // zeros.
  for (int k = 0; k < kHistorySize; ++k) m_fHistory[0][k] = spectrum ? spectrum[3 + 12 * k] : 0.0f;
}

D3DXVECTOR3 CVym_SoundBlock_Render::CameraEye(int camera, float p) {
  switch (camera) {
    case 1:
      return D3DXVECTOR3(-180.0f * std::sin(p / 2.0f), 30.0f * std::sin(0.7f * p) + 60.0f,
                         -180.0f * std::cos(p / 2.0f));
    case 2:
      // The small x and z offsets keep the look direction off the up vector, from which
      // D3DXMatrixLookAtLH cannot build a view.
      return D3DXVECTOR3(-0.1f, 100.0f, 0.1f);
    case 3:
      return D3DXVECTOR3(-70.0f * std::sin(1.3f * p), 10.0f * std::sin(1.7f * p) + 35.0f,
                         -30.0f * std::cos(1.5f * p));
    default:  // 0, and an index a stored record may carry beyond the list
      // An orbit of radius 80 at height 30 ± 10, one turn per 4π of phase.
      return D3DXVECTOR3(-80.0f * std::sin(p / 2.0f), 10.0f * std::sin(0.7f * p) + 30.0f,
                         -80.0f * std::cos(p / 2.0f));
  }
}

void CVym_SoundBlock_Render::CameraWorld(int camera, float p, D3DXMATRIXA16& world) {
  // Only the flying camera turns the field, by p radians about Z.
  if (camera == 3)
    D3DXMatrixRotationZ(&world, p);
  else
    D3DXMatrixIdentity(&world);
}

HRESULT CVym_SoundBlock_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float, float elapsed) {
  pos &= 1;
  if (!m_pCamera) return 0;  // never given its values: not part of a tree
  // The phase gains 2 × speed per second: at speed 0.5 and 20 ms a frame it gains 0.02 a frame.
  m_fCameraPhase[pos] += m_pCameraSpeed->GetValue(pos, false) * elapsed * 2.0f;
  const float p = m_fCameraPhase[pos];
  const bool canDraw = device && m_pDynamicVB && m_pDynamicVB->m_pVB && m_pDynamicIB;
  if (canDraw) device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  // the preview draws the history as the output left it
  if (pos == 0) ScrollHistory(GetSoundFFTLevel());
  // The history has already moved, so a frame without buffers keeps the scrolling in step.
  if (!canDraw) return 0;

  DWORD vertexOffset = 0, startIndex = 0;
  // One lock takes room for all 225 boxes (4500 vertices, 6750 indices); vertexOffset comes back
  // in bytes.
  auto* vertex = static_cast<CDX8w52PrimObjectVertex*>(m_pDynamicVB->Lock(kVertexCount * kStride, vertexOffset));
  if (!vertex) return 0;  // the buffers cannot give the room this frame: the field is left out
  WORD* index = m_pDynamicIB->Lock(kIndexCount, startIndex);
  if (!index) {
    m_pDynamicVB->Unlock();
    return 0;
  }
  // Cells are 4 apart, so the default 0.5 gives 2-wide boxes with 2-wide gaps, and 1 makes them
  // touch.
  const float size = m_pBlock->GetValue(pos, false) * 4.0f;
  const float height = m_pHeight->GetValue(pos, false);
  const float base = m_pBaseHeight->GetValue(pos, false) * 10.0f;
  int counter = 0;
  // Row r is the spectrum of r frames ago; c - 8 and r - 8 place the 15 × 15 cells at -32..24
  // about the origin.
  for (int r = 0; r < kBlockRows; ++r)
    for (int c = 0; c < kBlockRows; ++c)
      MakeCube(static_cast<float>(c - 8) * 4.0f, static_cast<float>(r - 8) * 4.0f, size, size,
               height * m_fHistory[r][c] * 200.0f + base, counter, vertex, index);
  m_pDynamicVB->Unlock();
  m_pDynamicIB->Unlock();
  // Dividing the byte offset by the stride turns it into the base vertex, so the 0-based indices
  // land on this frame's vertices.
  device->SetIndices(m_pDynamicIB->m_pIB, vertexOffset / kStride);
  device->SetVertexShader(m_dwPosNormTextVS);
  device->SetPixelShader(0);

  const int camera = m_pCamera->m_bySelected[pos];
  D3DXMATRIXA16 projection, view, world;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  const D3DXVECTOR3 eye = CameraEye(camera, p), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  CameraWorld(camera, p, world);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, projection);
  const D3DXCOLOR color = m_pColor->GetColor(pos, false);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(color), 1);
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, world, D3DXVECTOR3(0.7f, 0.5f, 0.4f));

  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // SELECTARG2 passes the diffuse colour alone, so the boxes show only the shaded "色" colour.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTexture(0, nullptr);
  // Additive mode turns depth off so each box adds onto what is behind it, whatever the draw
  // order.
  if (m_pTransparent->m_bySelected[pos] != 0) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kVertexCount, startIndex, kTriangleCount);

  // Reset after every draw so the next layer starts depth-tested and unblended.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}
