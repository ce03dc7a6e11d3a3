/*
 * Draws copies of one media picture as textured boxes that slide across a fixed view, with
 * separate state for each pos. Render wraps Tension2Render in the layer blend. Tension2Render
 * fetches the picture and lets MoveMovers spawn boxes into free slots on each beat and move the
 * rest. It builds one box into the engine's dynamic buffers through GenerateSolidCube and
 * GenerateShape, then draws it once per live mover with that mover's translation.
 * RestoreDeviceObjects must run before drawing, since it supplies the shader handles and buffers,
 * and the mover array and beat timer of each pos carry over between frames.
 */
#include "Vym_PictureMove_Render.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Cube.h"
#include "DX8w52PrimObj_WireCube.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"
#include "d3dx/d3dx8math.h"
#include "win/crt.h"

namespace {

const char* const kPosNormTextVS = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";      // GUID_POSNORMTEXT_VS
const char* const kPosNormTextNoNLVS = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // GUID_POSNORMTEXT_NO_NL_VS
constexpr BYTE kMediaPicture = 8;
constexpr UINT kStride = 32;
// Unit travel directions picked by rand() & 3: index 0 goes toward -x, 1 toward +x, 2 toward +z
// (away from the camera at z -10), and 3 toward -z.
constexpr float kDirections[4][3] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};

// Uniform in [-0.5, 0.5].
float Centred() { return static_cast<float>(win::rand()) / 32767.0f - 0.5f; }

}  // namespace

// Every slot starts free, so the first beat fills the first count slots.
CVym_PictureMove_Render::CVym_PictureMove_Render() { FreeMovers(); }

CVym_PictureMove_Render::~CVym_PictureMove_Render() = default;

void CVym_PictureMove_Render::FreeMovers() {
  for (auto& movers : m_Mover)
    for (Mover& mover : movers) mover = Mover{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, kFree};
}

void CVym_PictureMove_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);

  m_pType = NewLayerEnum(action, "タイプ", {"同一平面", "ランダム配置"});

  m_pSpeed = NewLayerFloat(action, "速さ", 0.5f);

  m_pTransparent = NewLayerSwitch(action, "透明", "Normal", "Add", 1);

  m_pPicture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONPICTURE")->NewVariable("", 0, kMediaPicture));
}

HRESULT CVym_PictureMove_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_PictureMove_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_PictureMove_Render::RestoreDeviceObjects(IDirect3DDevice8*) {
  if (const HRESULT hr = QueryLayerShader(this, kPosNormTextVS, m_dwPosNormTextVS); hr < 0) return hr;
  if (const HRESULT hr = QueryLayerShader(this, kPosNormTextNoNLVS, m_dwPosNormTextNoNLVS); hr < 0) return hr;

  CQelRenderEngine* engine = GetRenderEngine();
  QueryDynamicBuffers(engine, kStride, m_pDynamicVB, m_pDynamicIB);
  // Zeroed timers and freed movers mean a restored device starts with an empty scene that refills
  // on the next beat.
  m_fBeat[0] = m_fBeat[1] = 0.0f;
  FreeMovers();
  return 0;
}

HRESULT CVym_PictureMove_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CVym_PictureMove_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Keeps pos at 0 or 1, the two independent sets of movers and timers.
  pos &= 1;
  if (!m_pType || !device) return 0;  // never given its values: not part of a tree
  // Time accumulates here on every frame, even when Tension2Render later draws nothing.
  m_fBeat[pos] += elapsed;

  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  CSimpleLayerEffect::SampleClampedLinear(device, false);

  Tension2Render(pos, device, time, elapsed);

  CSimpleLayerEffect::EndLayerBlend(device);
  return 0;
}

void CVym_PictureMove_Render::MoveMovers(int pos, int count, float elapsed) {
  pos &= 1;
  const int bpm = GetBPM();
  // a tempo of 0 never beats
  if (bpm > 0 && 60.0f / static_cast<float>(bpm) < m_fBeat[pos]) {
    // At 120 bpm the interval is 60 / 120 = 0.5 s, so free slots refill at most twice a second;
    // the timer is zeroed only when a beat fires.
    m_fBeat[pos] = 0.0f;
    // With 10 slots (the plane type) boxes spawn at y 0 with x in [-5, 5]; scattered boxes get x
    // in [-10, 10] and y in [-5, 5].
    const bool plane = count <= 10;
    for (int i = 0; i < count; ++i) {
      Mover& mover = m_Mover[pos][i];
      if (mover.m_byDirection != kFree) continue;
      mover.m_byDirection = static_cast<BYTE>(win::rand() & 3);
      for (int k = 0; k < 3; ++k) mover.m_fDirection[k] = kDirections[mover.m_byDirection][k];
      // Centred() spans [-0.5, 0.5], so z lands in [-10, 30], the same range whose edges free a
      // mover below.
      mover.m_fPosition[2] = Centred() * 40.0f + 10.0f;
      if (plane) {
        mover.m_fPosition[0] = Centred() * 10.0f;
        mover.m_fPosition[1] = 0.0f;
      } else {
        mover.m_fPosition[1] = Centred() * 10.0f;
        mover.m_fPosition[0] = Centred() * 20.0f;
      }
    }
  }
  // Distance per frame: a speed of 0.5 at 60 fps gives 0.5 × 100 × 1/60 ≈ 0.83 units along the
  // direction.
  const float step = m_pSpeed->GetValue(pos, false) * 100.0f * elapsed;
  for (int i = 0; i < count; ++i) {
    Mover& mover = m_Mover[pos][i];
    if (mover.m_byDirection == kFree) continue;
    for (int k = 0; k < 3; ++k) mover.m_fPosition[k] += step * mover.m_fDirection[k];
    const float x = mover.m_fPosition[0], z = mover.m_fPosition[2];
    // Only x and z bound the travel box, as no direction moves along y; leaving the box frees the
    // slot for the next beat.
    if (x < -10.0f || x > 10.0f || z > 30.0f || z < -10.0f) mover.m_byDirection = kFree;
  }
}

bool CVym_PictureMove_Render::GenerateShape(IDirect3DDevice8* device, CDX8w52PrimObject& shape) {
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB) return false;
  // The helper writes the shape's vertices and indices and reports where they went: a byte offset
  // into the vertex buffer and the first index.
  if (!GenerateIntoDynamicBuffers(shape, m_pDynamicVB, m_pDynamicIB, kStride, PRIMVERTEX_POSNORMTEX, m_dwVertexOffset,
                                  m_dwStartIndex))
    return false;
  // The base vertex index turns the shape's zero-based indices into buffer positions: an offset of
  // 3200 bytes gives 3200 / 32 = 100.
  device->SetIndices(m_pDynamicIB->m_pIB, m_dwVertexOffset / kStride);
  return true;
}

bool CVym_PictureMove_Render::GenerateSolidCube(IDirect3DDevice8* device, float x, float y, float z, float u,
                                                float v) {
  CDX8w52PrimObj_Cube cube;
  cube.SetXYZ(x, y, z);
  cube.SetUVSize(u, v);
  return GenerateShape(device, cube);
}

bool CVym_PictureMove_Render::GenerateCube(IDirect3DDevice8* device, float x, float y, float z) {
  CDX8w52PrimObj_WireCube cube;
  cube.SetXYZ(x, y, z);
  return GenerateShape(device, cube);
}

void CVym_PictureMove_Render::Tension2Render(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  // A negative slot means no picture is chosen for this pos, and nothing is drawn.
  const int slot = m_pPicture->GetData(pos);
  if (slot < 0) return;
  CQelRenderEngine* engine = GetRenderEngine();
  CQelTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
  if (!textures || !m_pDynamicVB || !m_pDynamicVB->m_pVB) return;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);

  D3DXMATRIXA16 projection;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, engine->GetScreenAspect(pos), 0.1f, 500.0f);

  IDirect3DTexture8* picture = nullptr;
  unsigned long width = 0, height = 0;
  // Neither failure moves the movers, since MoveMovers runs only once the picture is in hand.
  if (textures->RenderFromDIB(slot, picture, width, height, false) < 0 || !picture) return;

  // Type 0 ("同一平面") uses the first 10 slots; any other type uses all kMovers.
  const int count = m_pType->m_bySelected[pos] == 0 ? 10 : kMovers;
  MoveMovers(pos, count, elapsed);

  // Box size follows the picture: 512 × 256 pixels gives u = 2, v = 1 and half extents 2 × 1 × 1,
  // and the same u, v are passed as the texture size.
  const float u = static_cast<float>(width) / 256.0f, v = static_cast<float>(height) / 256.0f;
  if (!GenerateSolidCube(device, u, v, 1.0f, u, v)) return;

  // Switch index 1 ("Add") sums colours with no culling and no depth test, so back faces show
  // through; otherwise boxes are drawn opaque with depth.
  if (m_pTransparent->m_bySelected[pos] == 1) {
    CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  } else {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }

  device->SetVertexShader(m_dwPosNormTextVS);
  device->SetPixelShader(0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Brightness scales the texture through the diffuse colour in the shader constant, with alpha 0.
  const float b = m_pBrightness->GetValue(pos, false);
  const float color[4] = {b, b, b, 0.0f};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);

  D3DXMATRIXA16 view;
  const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // The light points toward -z and swings along x with sin(time).
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, D3DXVECTOR3(std::sin(time), 0.0f, -1.0f));
  device->SetTexture(0, picture);

  for (int i = 0; i < count; ++i) {
    const Mover& mover = m_Mover[pos][i];
    if (mover.m_byDirection == kFree) continue;
    D3DXMATRIXA16 world, wvp;
    D3DXMatrixTranslation(&world, mover.m_fPosition[0], mover.m_fPosition[1], mover.m_fPosition[2]);
    CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
    device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, static_cast<const FLOAT*>(wvp), 4);
    // One box is 24 vertices and 12 triangles; the same buffer contents are drawn for each live
    // mover, with only the matrix changed.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, m_dwStartIndex, 12);
  }

  // Culling, depth and no blending are restored whichever branch ran, before Render calls
  // EndLayerBlend.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
