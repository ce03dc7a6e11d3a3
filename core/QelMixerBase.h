// The base class of the inner nodes of the layer tree: renders its child mixers and layers into
// its own render texture, which its parent (or the engine) then draws additively, tinted by the
// luminance values, in the billboard mode. The order of the virtual operations below is the
// mixer plug-in interface and must not change.
#pragma once

#include "QelALTShortCutBaseManager.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "mfc/cptrlist.h"
#include "win/types.h"

class CQelRenderBase;
class CQelMixerPlugInBase;
class CQelWorkFlow;
class CQel_EnumValue;
class CQel_FloatValue;

class CQelMixerBase : public CQelALTShortCutBaseManager {
  friend class CQelWorkFlow;

 public:
  // Version at the head of every mixer record.
  static int m_iVersionID;

  CQelMixerBase();
  ~CQelMixerBase() override;

 protected:
  virtual HRESULT RenderChildMixerTexture(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT OnRender(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT OnBeforeRender(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT OnAfterRender(int pos, IDirect3DDevice8* device, float time, float elapsed);

 public:
  virtual HRESULT RenderChildMixerTexture_BillBoard(int pos, IDirect3DDevice8* device, float time);
  virtual void SetProperty(CQelMixerBase* parent);
  virtual int GetRequireRenderTextureNum() const;
  virtual HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);
  virtual IDirect3DTexture8* GetFinalRenderTexture(int pos) const;

  // Allocates the texture arrays, then runs SetProperty (parent).
  void SetOwnerRenderEngine(CQelRenderEngine* engine, CQelMixerBase* parent);
  CQelRenderBase* RegisterRenderBase(CQelRenderBase* layer);
  void AddChildMixer(CQelMixerBase* mixer);
  CQelMixerBase* QueryMixer(const char* name);
  CQelMixerBase* GetChildMixer(int index) const;
  int GetChildMixerNum() const { return m_listChildMixer.GetCount(); }
  CQelRenderBase* GetRenderBase(int index) const;
  int GetRenderBaseNum() const { return m_listRenderBase.GetCount(); }

  CQelMixerPlugInBase* GetOwnerMixerPlugInBase() const { return m_pOwnerMixerPlugInBase; }
  void SetOwnerMixerPlugInBase(CQelMixerPlugInBase* plugIn) { m_pOwnerMixerPlugInBase = plugIn; }

  bool IsVisible(int pos) const;
  // SHOW only: mixers have no show or hide handlers.
  void Show(int pos, bool show);
  void AllHide(int pos);
  bool IsNoNeedRender(int pos) const { return m_byNoNeedRender[pos & 1] != 0; }
  BYTE GetActionStatus();
  void PropertyLerp(int pos, float factor);
  bool Serialize(int pos, CArchive& ar);
  // Fills lists[level] with this mixer's layers and child mixers where the selection path ends.
  void MakePluginsLayerList(int level, CQelALTShortCutBaseManager** path, CPtrList* lists);

  int GetBillBoardMode(int pos) const { return m_iBillBoardMode[pos & 1]; }
  // The billboard of the mode covers every pixel of the target it is drawn into.
  bool DrawsWholeTarget(int pos) const { return m_iBillBoardMode[pos & 1] <= 1; }
  // Its picture added onto a target cleared to black is the same picture written over whatever
  // the target holds: the engine then leaves the clear out and has the picture replace.
  void SetReplacesTarget(bool on) { m_bReplacesTarget = on; }
  IDirect3DTexture8* GetRenderTexture(int pos, int index) const;

  int GetBPM() const;
  WORD GetSoundCurrentLevel() const;
  float* GetSoundFFTLevel() const;
  HRESULT RegisterVertexShaderHandle(const char* name, DWORD handle);
  HRESULT RegisterPixelShaderHandle(const char* name, DWORD handle);
  HRESULT QueryShaderHandle(const char* name, DWORD* handle) const;

  // Draws one layer of the list into a rectangle of the current target (pos 0 only).
  HRESULT Render_UseRenderList(int pos, IDirect3DDevice8* device, const RECT& rect, float time, int layerIndex,
                               CQelRenderBase* skip);

 protected:
  CPtrList m_listChildMixer{10};
  CPtrList m_listRenderBase{10};
  CQelMixerPlugInBase* m_pOwnerMixerPlugInBase = nullptr;
  IDirect3DTexture8** m_ppRenderTexture[2] = {nullptr, nullptr};

 public:
  CQel_EnumValue* m_pShow = nullptr;
  CQel_FloatValue* m_pBrightness = nullptr;
  CQel_FloatValue* m_pRed = nullptr;
  CQel_FloatValue* m_pGreen = nullptr;
  CQel_FloatValue* m_pBlue = nullptr;

 protected:
  int m_iBillBoardMode[2] = {1, 1};
  BYTE m_byNoNeedRender[2] = {0, 0};
  BYTE m_byListRenderBusy[2] = {0, 0};
  bool m_bReplacesTarget = false;

 private:
  // The mixer's pass of one pos: child mixers, then its own texture (the layer tree calls it).
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  void PreRenderFrameWork(int pos);
  void FreeRenderTextureArrays();
  int m_iRenderTextureNum = 0;
};
