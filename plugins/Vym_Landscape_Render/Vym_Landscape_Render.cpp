/*
 * Builds the landscape layer: it registers the layer's values, creates both vertex shaders on
 * restore and passes their names to each scene, and every frame copies pos's values into the scene
 * picked by "タイプ", then moves and draws it. Both scenes are created with the layer and live until
 * it is destroyed, and the shader names are kept in kShaders' order, so slot 0 is the horizon and
 * slot 1 the dome. Render sets blending and depth before the scene draws and turns depth back on
 * afterwards.
 */
#include "Vym_Landscape_Render.h"

#include "LayerValues.h"

#include "DomeScene.h"
#include "HorizonScene.h"
#include "LayerShader.h"
#include "LayerTexture.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SimpleLayerEffect.h"

namespace {

// A shader's resource number and the name under which QueryOrCreateVertexShader looks it up or
// creates it.
struct ShaderEntry {
  DWORD resource;
  const char* name;
};
// in the order of the scenes' shader slots
const ShaderEntry kShaders[2] = {{10000, "FDEE5C41-0B16-4747-A46B-D5A9E60A3968"},   // horizon
                                 {10001, "23BD53D9-DC95-4399-BF9E-3011FED4F306"}};  // dome
// Stream 0 feeds two float3 registers and one float2 register, which is 3 + 3 + 2 floats = 32
// bytes per vertex.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                              D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
constexpr BYTE kMediaTexture = 5;

}  // namespace

// The order must match the "タイプ" list and the index m_bySelected & 1 in Render: index 0 is the
// horizon and index 1 the dome.
CVym_Landscape_Render::CVym_Landscape_Render() : m_pScene{new CHorizonScene, new CDomeScene} {}

// The layer owns both scenes, and copying is deleted, so each scene is deleted exactly once.
CVym_Landscape_Render::~CVym_Landscape_Render() {
  for (CLandscapeScene* scene : m_pScene) delete scene;
}

void CVym_Landscape_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* action = RegisterParameter("Action");

  m_pType = NewLayerEnum(action, "タイプ", {"地平線", "ドーム"});

  m_pBrightness = NewLayerFloat(action, "明るさ", 0.5f);
  m_pHeight = NewLayerFloat(action, "高さ", 0.5f);
  m_pDistance = NewLayerFloat(action, "距離", 0.5f);
  m_pPan1 = NewLayerFloat(action, "カメラパン1", 0.0f);
  m_pPan2 = NewLayerFloat(action, "カメラパン2", 0.2f);

  m_pBlend = NewLayerSwitch(action, "透明", "Normal", "Add", 1);

  m_pTexture =
      static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("Texture", 0, kMediaTexture));
}

HRESULT CVym_Landscape_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_Landscape_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

// Each shader is created or found by name before any scene restores, and the first failure is
// returned before any scene is touched. The handle is not kept here; the scenes receive only the
// names.
HRESULT CVym_Landscape_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  const char* names[2];
  for (int i = 0; i < 2; ++i) {
    names[i] = kShaders[i].name;
    DWORD handle = 0;
    const HRESULT hr = QueryOrCreateVertexShader(this, device, VELMORA_PLUGIN_MODULE, kShaders[i].name,
                                                 kShaders[i].resource, kDeclaration, &handle);
    if (FAILED(hr)) return hr;
  }
  // both handles, the engine's buffers for 32-byte vertices, then each scene's own restore
  for (CLandscapeScene* scene : m_pScene) {
    // Any negative HRESULT from a scene stops the loop, so later scenes are not restored.
    const HRESULT hr = scene->RestoreFromLayer(this, device, names, 2, false);
    if (hr < 0) return hr;
  }
  return 0;
}

// The scenes are invalidated before the base class. Any failure is passed on as is, and positive
// success codes are reported as 0.
HRESULT CVym_Landscape_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  for (CLandscapeScene* scene : m_pScene) {
    const HRESULT hr = scene->InvalidateDeviceObjects(device);
    if (hr < 0) return hr;
  }
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CVym_Landscape_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  // This keeps pos at 0 or 1 so it can index the two-element arrays; for example, 3 becomes 1.
  pos &= 1;
  if (!m_pType || !device) return 0;  // never given its values: not part of a tree
  // Only the low bit of the selection picks the scene, so any value maps to one of the two; for
  // example, 2 picks the horizon.
  CLandscapeScene& scene = *m_pScene[m_pType->m_bySelected[pos] & 1];
  // When TakeChange reports a new type for pos, only the newly chosen scene is reset for that pos.
  if (m_pType->TakeChange(pos)) {
    scene.Reset(pos);
  }

  // The texture is stored even when it is null, so the scene also sees that the slot is empty.
  IDirect3DTexture8* texture = QuerySlotTexture(this, m_pTexture, pos);
  scene.m_pTexture[pos] = texture;
  if (!texture) return 0;  // an empty slot draws nothing

  // All values are copied before FrameMove, so the move uses this frame's settings.
  scene.m_fBrightness[pos] = m_pBrightness->GetValue(pos, false);
  scene.m_fHeight[pos] = m_pHeight->GetValue(pos, false);
  scene.m_fDistance[pos] = m_pDistance->GetValue(pos, false);
  scene.m_fPan1[pos] = m_pPan1->GetValue(pos, false);
  scene.m_fPan2[pos] = m_pPan2->GetValue(pos, false);
  scene.TakeFrameInputs(this, pos);
  scene.FrameMove(pos, device, time, elapsed);

  // Index 1 is "Add" in the switch ("Normal", "Add"): the picture is added ONE + ONE, and depth
  // testing and writing are turned off so the layer does not hide what lies below it.
  if (m_pBlend->m_bySelected[pos] == 1) {
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    CSimpleLayerEffect::BeginLayerBlend(device, D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_SELECTARG2);
  } else {
    // opaque over whatever blending and depth the layer drawn before left
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);

  scene.Render(pos, device, time, elapsed);

  // EndLayerBlend runs on both paths. Depth test and depth writes are then turned back on because
  // the Add path switched them off.
  CSimpleLayerEffect::EndLayerBlend(device);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}
