// The root of the layer tree: the top mixers and a flat list of every render layer of the tree,
// over which the engine's operations fan out. It never deletes a mixer or a layer: the plug-in
// manager owns them.
#pragma once

#include "QelALTShortCutBaseManager.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "mfc/cptrlist.h"
#include "win/types.h"

class CQelMixerBase;
class CQelRenderBase;

class CQelWorkFlow : public CQelALTShortCutBaseManager {
 public:
  CQelWorkFlow();
  ~CQelWorkFlow() override;

  void SetOwnerRenderEngine(CQelRenderEngine* engine) { m_pRenderEngine = engine; }

  // The name is not used: the caller has named the mixer already.
  CQelMixerBase* RegisterMixer(CQelMixerBase* parent, CQelMixerBase* mixer, const char* name);
  CQelRenderBase* RegisterRenderBase(CQelMixerBase* mixer, CQelRenderBase* layer);
  CQelRenderBase* QueryRender(const char* name) const;
  CQelMixerBase* QueryMixer(const char* name) const;

  int GetMixerNum() const { return m_listMixer.GetCount(); }
  CQelMixerBase* GetMixer(int index) const;
  int GetRenderBaseNum() const { return m_listRenderBase.GetCount(); }
  CQelRenderBase* GetRenderBase(int index) const;

  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  // Draws the top mixers into the engine's offscreen texture, inside the engine's scene.
  HRESULT RenderChildMixerTexture(int pos, IDirect3DDevice8* device, float time, float elapsed);
  // The mixer RenderChildMixerTexture draws first, or null when it draws none.
  CQelMixerBase* FirstMixerToDraw(int pos);

  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);

  BYTE GetActionStatus();
  // Whether any layer of the tree is shown on either pos.
  bool HasVisibleLayer() const;
  void AllHide(int pos);
  void PropertyLerp(int pos, float factor);
  bool Serialize(int pos, CArchive& ar);
  void OnMIDINoteOn(BYTE note, BYTE velocity);

 private:
  CPtrList m_listMixer{10};
  CPtrList m_listRenderBase{10};
};
