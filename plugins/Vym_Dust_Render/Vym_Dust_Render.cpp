/*
 * Overlays either a random piece of the slot's texture or an untextured band on the layer, timed
 * to the tempo. Render advances two per-pos timers: every eighth of a beat it draws a new random
 * cut of the texture, and each beat it restarts the band's sweep. It then writes a quad into the
 * engine's dynamic buffers through WriteQuad and draws it with the chosen blend operation. The
 * quad is either the cut on a plane filling the target, or a thin plane covering the whole texture
 * range. The dynamic buffers are taken in RestoreDeviceObjects and dropped in
 * InvalidateDeviceObjects.
 */
#include "Vym_Dust_Render.h"

#include "DynamicShape.h"
#include "LayerBlend.h"
#include "LayerShader.h"
#include "LayerTexture.h"

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Plane.h"
#include "LayerValues.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "win/crt.h"

namespace {

const char* const kPosNormTextNoNlVS = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // GUID_POSNORMTEXT_NO_NL_VS
constexpr BYTE kMediaTexture = 5;
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
// The divisor maps each rand draw to the range 0 to 1: a draw of 32767 gives 1.
constexpr float kRandMax = 32767.0f;

}  // namespace

CVym_Dust_Render::CVym_Dust_Render() = default;
CVym_Dust_Render::~CVym_Dust_Render() = default;

void CVym_Dust_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* blend = RegisterParameter("Blend");

  m_pType = NewLayerEnum(blend, "ﾀｲﾌﾟ", {"ﾃｸｽﾁｬﾉｲｽﾞ", "ﾊﾞﾝﾄﾞﾉｲｽﾞ"});
  // the first frame takes the type shown, not the band the fields start with
  m_pType->MarkChange(0);
  m_pType->MarkChange(1);

  m_pBrightness = NewLayerFloat(blend, "明るさ", 1.0f);

  // The choice index goes through LayerBlendOperation at draw time.
  m_pBlend = NewLayerEnum(blend, "合成", {"加算", "減算", "逆減算", "最小値", "最大値"});

  m_pTexture =
      static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("TEXTURE", 0, kMediaTexture));
}

HRESULT CVym_Dust_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_Dust_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_Dust_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DisableBlendChoiceWithoutBlendOp(device, m_pBlend);

  // A failed shader lookup stops the restore before the buffers are taken.
  if (const HRESULT hr = QueryLayerShader(this, kPosNormTextNoNlVS, m_dwPosNormTextNoNlVS); hr < 0) return hr;

  CQelRenderEngine* engine = GetRenderEngine();
  QueryDynamicBuffers(engine, kStride, m_pDynamicVB, m_pDynamicIB);
  // The vertical cut range starts at the full texture height.
  m_fVScale[0] = m_fVScale[1] = 1.0f;
  return 0;
}

HRESULT CVym_Dust_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

// Builds a plane two units wide and height tall, puts the cut into its texture range and writes it
// into the dynamic buffers; false means nothing was written, and then nothing is drawn.
bool CVym_Dust_Render::WriteQuad(float height, const float (&cut)[4]) {
  if (!m_pDynamicVB || !m_pDynamicIB) return false;
  CDX8w52PrimObj_Plane plane;
  plane.SetPlane(2.0f, height, false);
  plane.m_fUMin = cut[kLeft];
  plane.m_fUMax = cut[kRight];
  plane.m_fVMin = cut[kTop];
  plane.m_fVMax = cut[kBottom];
  DWORD offset = 0;
  if (!GenerateIntoDynamicBuffers(plane, m_pDynamicVB, m_pDynamicIB, kStride, PRIMVERTEX_POSNORMTEX, offset,
                                  m_dwStartIndex))
    return false;
  // The byte offset becomes a base vertex: an offset of five strides gives base vertex 5.
  m_dwBaseVertex = offset / kStride;
  return true;
}

HRESULT CVym_Dust_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float, float elapsed) {
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  const float bpm = static_cast<float>(GetBPM());

  m_fNoiseTimer[pos] += elapsed;
  // A new cut comes every eighth of a beat: at 120 bpm, 7.5 / 120 = 0.0625 s.
  if (m_fNoiseTimer[pos] > 7.5f / bpm) {
    float* cut = m_fCut[pos];
    // one draw after another, in this order: the piece may come out mirrored
    cut[kLeft] = static_cast<float>(win::rand()) / kRandMax;
    // The vertical bounds are scaled by m_fVScale; the horizontal ones are not.
    cut[kTop] = static_cast<float>(win::rand()) * m_fVScale[pos] / kRandMax;
    cut[kRight] = static_cast<float>(win::rand()) / kRandMax;
    cut[kBottom] = static_cast<float>(win::rand()) * m_fVScale[pos] / kRandMax;
    m_fNoiseTimer[pos] = 0.0f;
  }
  const float beat = 60.0f / bpm;
  m_fBeatTimer[pos] += elapsed;
  // Restarts the band's sweep each beat, which is 0.5 s at 120 bpm.
  if (m_fBeatTimer[pos] > beat) m_fBeatTimer[pos] = 0.0f;
  // The type is taken only on a change, so m_byType keeps its last choice between changes.
  if (m_pType->TakeChange(pos)) {
    m_byType[pos] = m_pType->m_bySelected[pos];
  }
  m_fVScale[pos] = 1.0f;

  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  m_pCurrentTexture[pos] = texture;
  if (!texture || !device) return 0;  // an empty slot draws neither noise nor band

  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  if (m_pDynamicVB) device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);

  const float b = m_pBrightness->GetValue(pos, false);
  // Type 1 is the band; any other value draws the texture cut.
  const bool band = m_byType[pos] == 1;
  static const float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // The band is a plane 0.3 tall covering the whole texture range; the cut is a plane 2 tall with
  // the random range.
  if (WriteQuad(band ? 0.3f : 2.0f, band ? kWhole : m_fCut[pos])) {
    // m_dwBaseVertex comes from WriteQuad, so this runs only after a successful write.
    device->SetIndices(m_pDynamicIB->m_pIB, m_dwBaseVertex);
    if (!band) {
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      device->SetTexture(0, texture);
      device->SetRenderState(D3DRS_ZENABLE, FALSE);
      device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      // Source and destination both get weight one; the operation chosen below combines them.
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);  // the quad fills the target
      const FLOAT color[4] = {b, b, b, 0.0f};
      device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
    } else {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      device->SetTexture(0, nullptr);
      device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
      // the band's opacity is the colour's alpha, whatever the stage's alpha was left at
      device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
      D3DXMATRIXA16 projection, view, world, transform;
      D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
      const D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
      D3DXMatrixLookAtLH(&view, &eye, &at, &up);
      // The band moves from y 0.6 down to -0.6 over a beat; halfway through the beat it sits at 0.
      D3DXMatrixTranslation(&world, 0.0f, 0.6f - 1.2f * m_fBeatTimer[pos] / beat, 0.0f);
      CDX8Shader::Make_WORLDVIEWPROJ(transform, world, view, projection);
      device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &transform, 4);
      // Black, with alpha equal to the brightness as the band's opacity.
      const FLOAT color[4] = {0.0f, 0.0f, 0.0f, b};
      device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
    }
    device->SetVertexShader(m_dwPosNormTextNoNlVS);
    device->SetPixelShader(0);
    // The chosen operation applies to this draw only; ADD is restored right after it.
    device->SetRenderState(D3DRS_BLENDOP, LayerBlendOperation(m_pBlend->m_bySelected[pos]));
    // Four vertices and two triangles, starting at m_dwStartIndex.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, m_dwStartIndex, 2);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  }

  // Runs whether or not the quad was written, leaving blending off, depth on and stage 0 empty.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetTexture(0, nullptr);
  return 0;
}
