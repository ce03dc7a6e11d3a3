/*
 * A render plugin that keeps one particle system per pos, 0 and 1. SetProperty registers the type,
 * brightness, colour, colourfulness and texture parameters. RestoreDeviceObjects shares one vertex
 * shader between both systems and hands them the arcball and the sound buffer. Each Render copies
 * that pos's parameter values into its system, switches the motion when the type has changed,
 * steps the system and draws it with additive blending.
 */
#include "Vym_Particle_Render.h"

#include "LayerShader.h"
#include "LayerTexture.h"
#include "LayerValues.h"
#include "ParticleSystem.h"
#include "PlugInEntryPoints.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"

QEL_RENDER_PLUGIN_ENTRIES(CVym_Particle_Render, "Particle Render", 24001)

namespace {

const char* const kShaderName = "F60CC934-2982-40e5-9942-4C6C73DD00B8";
constexpr DWORD kShaderResource = 24000;
// The stream 0 layout matches ParticlePointVertex: position, point size, colour.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT1),
                              D3DVSD_REG(2, D3DVSDT_D3DCOLOR), D3DVSD_END()};
const char* const kTypeNames[CParticleSystem::kTypeCount] = {
    "マウスで移動", "放出", "Julia Strange Attractor", "Butterfly Curve", "Chrysanthemum Curve", "Super Shapes",
    "Sound Wave"};
// Indices into kTypeNames and the effect table.
constexpr BYTE kMouseType = 0;
constexpr BYTE kSoundWaveType = 6;

}  // namespace

// Both systems are built here, and each owns its seven effects and its pool.
CVym_Particle_Render::CVym_Particle_Render() : m_pSystem{new CParticleSystem, new CParticleSystem} {}

CVym_Particle_Render::~CVym_Particle_Render() {
  delete m_pSystem[0];
  delete m_pSystem[1];
}

void CVym_Particle_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");
  // The enum lists kTypeNames, whose order matches the effect table.
  m_pType = NewLayerEnum(action, "タイプ", kTypeNames);

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);

  m_pColor = NewLayerColor(action, "色", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));

  CQelParameter* parameter = RegisterParameter("Parameter");
  m_pColorful = NewLayerFloat(parameter, "カラフル度", 0.0f);

  CQelParameter* texture = RegisterParameter("COMMONTEXTURE");
  m_pTextureSlot = static_cast<CQel_PlugInCommValue*>(texture->NewVariable("TEXTURE", 0, 5));
}

HRESULT CVym_Particle_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_Particle_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_Particle_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DWORD shader = 0;
  const HRESULT created =
      QueryOrCreateVertexShader(this, device, VELMORA_PLUGIN_MODULE, kShaderName, kShaderResource, kDeclaration, &shader);
  // On failure, neither system gets a buffer or a shader.
  if (FAILED(created)) return created;
  m_dwShader = shader;
  CQelRenderEngine* engine = GetRenderEngine();
  for (int pos = 0; pos < 2; ++pos) {
    CParticleSystem& system = *m_pSystem[pos];
    const HRESULT hr = system.RestoreDeviceObjects(device);
    if (FAILED(hr)) return hr;
    system.m_dwShader = shader;
    // A null engine leaves no arcball and no samples; the mouse and sound wave effects then use 0.
    system.m_pArcBall = engine ? engine->GetArcBall() : nullptr;
    system.m_pSampleBuffer = engine ? engine->GetSoundLevelBuffer() : nullptr;
    // Cleared here; Render fetches the slot's texture each frame.
    m_pTexture[pos] = nullptr;
    // A viewport 640 pixels wide gives a point scale of 2.
    if (engine) system.m_fPointScale = static_cast<float>(engine->GetScreenViewport(pos).Width) / 320.0f;
  }
  return 0;
}

HRESULT CVym_Particle_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  for (CParticleSystem* system : m_pSystem) {
    const HRESULT hr = system->InvalidateDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  // Both systems drop their buffers before the base class does.
  return CQelRenderBase::InvalidateDeviceObjects(device);
}

BYTE CVym_Particle_Render::GetActionStatus() {
  if (!m_pType) return 0;
  // Reads only pos 0's selection.
  const BYTE type = m_pType->m_bySelected[0];
  // Returns 1 for the mouse type, 2 for the sound wave and 0 otherwise.
  return type == kMouseType ? 1 : type == kSoundWaveType ? 2 : 0;
}

HRESULT CVym_Particle_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // Any pos maps to system 0 or 1.
  pos &= 1;
  if (!m_pType) return 0;  // never given its values: not part of a tree
  CParticleSystem& system = *m_pSystem[pos];
  // A level of 35000 maps to 1.
  system.m_fSoundLevel = static_cast<float>(GetSoundCurrentLevel()) / 35000.0f;
  // Switching motion resets every effect, so it happens only when the selection changed.
  if (m_pType->TakeChange(pos)) {
    system.SetType(m_pType->m_bySelected[pos]);
  }
  m_pTexture[pos] = QuerySlotTexture(this, m_pTextureSlot, pos);
  // Copied before Update, which passes the colour and colourfulness on to the current motion's
  // source.
  system.m_Color = m_pColor->GetColor(pos, false);
  system.m_fBrightness = m_pBrightness->GetValue(pos, false);
  system.m_fColorful = m_pColorful->GetValue(pos, false);

  if (device) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With ONE/ONE, overlapping particles add up, and black adds nothing.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Texel times the vertex's diffuse colour.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  }
  system.Update(device, time, elapsed);
  if (!device) return 0;  // the particles move on without a picture
  device->SetTexture(0, m_pTexture[pos]);
  system.Draw(device);  // a buffer that cannot be locked leaves this frame without particles
  device->SetTexture(0, nullptr);
  // Undoes the depth and blend states set above.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  return 0;
}
