/*
 * Runs the light panel layer: panels on an 11 x 11 board light up at random with the capture
 * picture or the final mixer output, fade over a life of 4, and with "伝送ｴﾌｪｸﾄ" send thin bars
 * along their row and column, all under a wire grid. The board and camera angles live in the
 * layer; Render ages the board, then draws panels, bars and grid through the flat billboard shader
 * using the engine's dynamic buffers. RestoreDeviceObjects must run before anything is drawn,
 * because it fetches the shader and buffers and clears the board. InvalidateDeviceObjects drops
 * the buffer pointers.
 */
#include "Vym_LightPanel_Render.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Cube.h"
#include "DX8w52PrimObj_Plane.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "QelCaptureMovieManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"
#include "win/crt.h"

namespace {

const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";  // GUID_FLATBILLBOARD_VS
// kStride is used both for lock sizes and to turn byte offsets into vertex indices.
constexpr UINT kStride = sizeof(CDX8w52PrimObjectTexVertex);
constexpr float kLifeSpan = 4.0f;
// The grid has 12 vertical and 12 horizontal lines (i from 0 to 11 on each axis), 2 vertices each,
// so 48 vertices.
constexpr int kGridLines = 24;

}  // namespace

CVym_LightPanel_Render::CVym_LightPanel_Render() {
  D3DXMatrixIdentity(&m_matProjection);
  D3DXMatrixIdentity(&m_matView);
  // The board is shrunk by 1/11 in x and y: panel centres lie from -10 to 10 in steps of 2, which
  // ends up at about -0.91 to 0.91.
  D3DXMatrixScaling(&m_matBoard, 1.0f / kBoardSide, 1.0f / kBoardSide, 1.0f);
}

CVym_LightPanel_Render::~CVym_LightPanel_Render() = default;

void CVym_LightPanel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");
  m_pInput = NewLayerEnum(action, "入力", {"キャプチャデバイス", "ファイナルミキサー"});
  m_pLineColor = NewLayerColor(action, "ライン色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  m_pSpeed = NewLayerFloat(action, "回転速度", 0.5f);
  m_pBirthRate = NewLayerFloat(action, "パネル発生率", 0.5f);
  m_pDecayRate = NewLayerFloat(action, "パネル減衰率", 0.5f);
  m_pCamera = NewLayerEnum(action, "カメラ", {"離れた所から見渡す", "真中から周りを見渡す"});
  m_pTransmission = NewLayerSwitch(action, "伝送ｴﾌｪｸﾄ", "no", "yes", 1);
}

HRESULT CVym_LightPanel_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_LightPanel_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_LightPanel_Render::RestoreDeviceObjects(IDirect3DDevice8*) {
  if (const HRESULT hr = QueryLayerShader(this, kFlatBillboardVS, m_dwFlatBillboardVS); hr < 0) return hr;
  CQelRenderEngine* engine = GetRenderEngine();
  QueryDynamicBuffers(engine, kStride, m_pDynamicVB, m_pDynamicIB);
  // The field of view is in radians, with a 4:3 aspect ratio and depth from 0.1 to 500.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, 1.4959966f, 4.0f / 3.0f, 0.1f, 500.0f);
  D3DXMatrixScaling(&m_matBoard, 1.0f / kBoardSide, 1.0f / kBoardSide, 1.0f);
  // After every restore the board starts dark and both camera angles start at zero.
  for (Panel& panel : m_Panel) panel.m_fLife = -1.0f;
  m_fCameraAngle[0] = m_fCameraAngle[1] = 0.0f;
  return 0;
}

HRESULT CVym_LightPanel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

// This tries up to three random cells to find a dark one. If all three are lit, the last cell
// picked is restarted anyway. Example: k = 27 gives column 5 and row 2, so the centre is (0, -6).
void CVym_LightPanel_Render::RegisterPanel() {
  int k = 0;
  for (int tries = 0; tries < 3; ++tries) {
    k = win::rand() % kPanels;
    if (m_Panel[k].m_fLife < 0.0f) break;
  }
  Panel& panel = m_Panel[k];
  panel.m_fLife = 0.0f;
  panel.m_fTravel = 0.0f;
  // Columns 0 to 10 map to -10 to 10 in board units, two units per cell.
  const float x = static_cast<float>(k % kBoardSide - 5) * 2.0f;
  const float y = static_cast<float>(k / kBoardSide - 5) * 2.0f;
  panel.m_vCenter = D3DXVECTOR3(x, y, 0.0f);
  // Cells are 2 wide around even centres, so x ± 1 and y ± 1 are the cell's edges. The column bars
  // start at the bottom and top of the board, and the row bars start at the left and right.
  panel.m_vStart[0] = D3DXVECTOR3(x + 1.0f, -10.0f, 0.0f);
  panel.m_vStart[1] = D3DXVECTOR3(x - 1.0f, 10.0f, 0.0f);
  panel.m_vStart[2] = D3DXVECTOR3(-10.0f, y + 1.0f, 0.0f);
  panel.m_vStart[3] = D3DXVECTOR3(10.0f, y - 1.0f, 0.0f);
}

void CVym_LightPanel_Render::PrimitivePanelRender(IDirect3DDevice8* device, const D3DXVECTOR3& position,
                                                  DWORD startIndex) {
  // 4 vertices and 2 triangles make the plane generated in Render; the cube below uses 24 vertices
  // and 12 triangles.
  DrawOnBoard(device, position, startIndex, 4, 2);
}

void CVym_LightPanel_Render::PrimitiveCubeRender(IDirect3DDevice8* device, const D3DXVECTOR3& position,
                                                 DWORD startIndex) {
  DrawOnBoard(device, position, startIndex, 24, 12);
}

// The translation is applied before the board scaling, so position is given in board units and
// then shrunk by 1/11. The index base was already set by Generate, so the draw starts at vertex 0.
void CVym_LightPanel_Render::DrawOnBoard(IDirect3DDevice8* device, const D3DXVECTOR3& position, DWORD startIndex,
                                         UINT vertices, UINT triangles) {
  D3DXMATRIXA16 translation, world;
  D3DXMatrixTranslation(&translation, position.x, position.y, position.z);
  D3DXMatrixMultiply(&world, &translation, &m_matBoard);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, startIndex, triangles);
}

// startIndex is zeroed first, so a failed call leaves it at 0. The byte offset of the vertices
// divided by the stride becomes the index base; for example, 400 bytes gives vertex 20, so indices
// from 0 address this shape.
bool CVym_LightPanel_Render::Generate(IDirect3DDevice8* device, CDX8w52PrimObject& shape, DWORD& startIndex) {
  startIndex = 0;
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB) return false;
  DWORD vertexOffset = 0;
  if (!GenerateIntoDynamicBuffers(shape, m_pDynamicVB, m_pDynamicIB, kStride, PRIMVERTEX_POSTEX, vertexOffset,
                                  startIndex))
    return false;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  device->SetIndices(m_pDynamicIB->m_pIB, vertexOffset / kStride);
  return true;
}

void CVym_LightPanel_Render::DrawGrid(IDirect3DDevice8* device) {
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB) return;
  DWORD offset = 0;
  // 2 x 24 x 20 = 960 bytes are locked for the 48 grid vertices.
  auto* v = static_cast<CDX8w52PrimObjectTexVertex*>(m_pDynamicVB->Lock(2 * kGridLines * kStride, offset));
  if (!v) return;  // no room this frame: the grid waits for the next
  for (int i = 0; i <= 11; ++i) {
    // g runs from -1 to 1 in steps of 2/11, which is the same as the cell edges (odd numbers / 11)
    // after board scaling, so the lines frame the panels. The grid is drawn with the identity
    // world matrix and is not scaled.
    const float g = (static_cast<float>(i) / 11.0f - 0.5f) * 2.0f;
    *v++ = {D3DXVECTOR3(g, -12.0f, 0.0f), 0.0f, 0.0f};
    *v++ = {D3DXVECTOR3(g, 12.0f, 0.0f), 0.0f, 0.0f};
  }
  for (int i = 0; i <= 11; ++i) {
    const float g = (static_cast<float>(i) / 11.0f - 0.5f) * 2.0f;
    *v++ = {D3DXVECTOR3(-12.0f, g, 0.0f), 0.0f, 0.0f};
    *v++ = {D3DXVECTOR3(12.0f, g, 0.0f), 0.0f, 0.0f};
  }
  m_pDynamicVB->Unlock();
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, identity, m_matView, m_matProjection);
  // Wireframe and edge antialiasing apply only to these lines and are switched back so later draws
  // are solid.
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
  // The byte offset divided by the stride gives the first vertex of the 24 line segments.
  device->DrawPrimitive(D3DPT_LINELIST, offset / kStride, kGridLines);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

HRESULT CVym_LightPanel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float, float elapsed) {
  pos &= 1;
  if (!m_pInput) return 0;  // never given its values: not part of a tree

  // For example, speed 0.5 and elapsed 0.02 advance the angle by 0.05.
  m_fCameraAngle[pos] += m_pSpeed->GetValue(pos, false) * elapsed * 5.0f;
  const float v = m_fCameraAngle[pos];
  // Choice 0 orbits the eye around the origin on three sines while looking at the centre.
  // Otherwise the eye sits just in front of the board at z = -0.1 and turns its gaze within the
  // board's plane, with up along -z.
  if (m_pCamera->m_bySelected[pos] == 0) {
    const D3DXVECTOR3 eye(-1.45f * std::sin(0.3f * v), -0.85f * std::sin(0.5f * v), -std::cos(0.1f * v));
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
  } else {
    const D3DXVECTOR3 eye(0.0f, 0.0f, -0.1f), at(std::sin(0.5f * v), std::cos(0.5f * v), 0.0f), up(0.0f, 0.0f, -1.0f);
    D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
  }

  // one board for both pos, aged by whichever pos draws
  const float decay = m_pDecayRate->GetValue(pos, false);
  const float birth = m_pBirthRate->GetValue(pos, false);
  for (Panel& panel : m_Panel) {
    if (panel.m_fLife >= 0.0f) {
      // Life grows by 2 x decay per second; at decay 0.5 a panel stays lit for 4 seconds.
      panel.m_fLife += elapsed * decay * 2.0f;
      // Bars run 30 units per second, so they cross the 20-unit board in about two thirds of a
      // second.
      panel.m_fTravel += elapsed * 30.0f;
      if (panel.m_fLife > kLifeSpan) panel.m_fLife = -1.0f;
    } else if (birth * 0.05f > static_cast<float>(win::rand()) / 32767.0f) {
      RegisterPanel();
    }
  }
  // The board ages even without a device, so time keeps running for a pos that is not drawn.
  if (!device) return 0;

  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG2);
  CSimpleLayerEffect::SampleClampedLinear(device, false);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetVertexShader(m_dwFlatBillboardVS);
  device->SetPixelShader(0);
  // Culling is off because the orbiting camera sees panels and bars from both sides.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  CDX8w52PrimObj_Plane plane;
  // A 2 x 2 plane is exactly one cell in board units, so lit panels tile the board.
  plane.SetPlane(2.0f, 2.0f, false);
  CQelRenderEngine* engine = GetRenderEngine();
  IDirect3DTexture8* picture = nullptr;
  // Input 1 uses the final mixer output with the full UV range. Input 0 uses the capture picture,
  // with UV bounds from the capture manager. If the engine or a source is missing, the picture
  // stays null.
  if (m_pInput->m_bySelected[pos] != 0) {
    CQel_PlugInCommValue* final = engine ? engine->QueryPlugInCommunication("FINALMIXEROUT") : nullptr;
    picture = final ? engine->CommDataToTexture(final->GetData(0)) : nullptr;
    plane.m_fUMax = plane.m_fVMax = 1.0f;
  } else {
    CQelCaptureMovieManager* live = engine ? engine->GetCaptureMovieManager() : nullptr;
    if (live) {
      picture = live->GetCurrentTexture(0);
      live->GetUV(plane.m_fUMax, plane.m_fVMax);
    }
  }
  device->SetTexture(0, picture);

  DWORD startIndex = 0;
  if (Generate(device, plane, startIndex)) {
    for (const Panel& panel : m_Panel) {
      if (panel.m_fLife < 0.0f) continue;
      // f = 2(1 - life / 4): life 0 gives 2, life 2 gives 1 and life 4 gives 0. The same value
      // goes into all four channels, so colour and alpha fade together.
      const float f = 2.0f * (1.0f - panel.m_fLife / kLifeSpan);
      const D3DXVECTOR4 color(f, f, f, f);
      device->SetVertexShaderConstant(SHADER_CV_COLOR, &color, 1);
      PrimitivePanelRender(device, panel.m_vCenter, startIndex);
    }
  }

  device->SetTexture(0, nullptr);
  // Without a texture and with SELECTARG2, the bars and grid take only the diffuse colour, which
  // is the line colour constant.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  D3DXCOLOR line = m_pLineColor->GetColor(pos, false);
  // Alpha is forced to 1 so the lines are opaque under SRCALPHA blending; the default line colour
  // has alpha 0.
  line.a = 1.0f;
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(line), 1);

  if (m_pTransmission->m_bySelected[pos] != 0) {
    CDX8w52PrimObj_Cube bar;
    // Row bars start at the left edge (m_vStart[2]) and move in +x, and at the right edge
    // (m_vStart[3]) and move in -x.
    bar.SetXYZ(0.5f, 0.005f, 0.005f);  // along the rows
    if (Generate(device, bar, startIndex)) {
      for (const Panel& panel : m_Panel) {
        if (panel.m_fLife < 0.0f) continue;
        const D3DXVECTOR3 run(panel.m_fTravel, 0.0f, 0.0f);
        PrimitiveCubeRender(device, panel.m_vStart[2] + run, startIndex);
        PrimitiveCubeRender(device, panel.m_vStart[3] - run, startIndex);
      }
    }
    bar.SetXYZ(0.005f, 0.5f, 0.005f);  // along the columns
    // The cube is generated again after SetXYZ because the buffers still hold the old shape.
    if (Generate(device, bar, startIndex)) {
      for (const Panel& panel : m_Panel) {
        if (panel.m_fLife < 0.0f) continue;
        const D3DXVECTOR3 run(0.0f, panel.m_fTravel, 0.0f);
        PrimitiveCubeRender(device, panel.m_vStart[0] + run, startIndex);
        PrimitiveCubeRender(device, panel.m_vStart[1] - run, startIndex);
      }
    }
  }

  DrawGrid(device);

  // This puts back the states changed above: blending off, depth test and depth writes on, and
  // counter-clockwise culling.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return 0;
}
