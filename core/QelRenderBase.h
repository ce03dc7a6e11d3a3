// The base class of every render layer: the leaf of the layer tree. The order of the virtual
// operations below is the plug-in interface and must not change.
#pragma once

#include "QelALTShortCutBaseManager.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "win/types.h"

class CQelMixerBase;
class CQelRenderPlugInBase;
class CQel_EnumValue;
class CQelEvent;

class CQelRenderBase : public CQelALTShortCutBaseManager {
 public:
  // Version at the head of every render record.
  static int m_iVersionID;

  CQelRenderBase();
  ~CQelRenderBase() override;
  // mixer is null for an engine-global layer. Plug-ins call this first.
  virtual void SetProperty(CQelMixerBase* mixer);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) = 0;
  virtual HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  // Marks every value changed on both pos; overrides call it too.
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);
  virtual void OnShow(int pos);
  virtual void OnHide(int pos);
  virtual void OnMIDINoteOn(BYTE note, BYTE velocity);
  // Bit 1 and bit 2 are shown by the control panel; sound-driven layers return 2.
  virtual BYTE GetActionStatus();

  CQelRenderPlugInBase* GetOwnerRenderPlugInBase() const { return m_pOwnerRenderPlugInBase; }
  void SetOwnerRenderPlugInBase(CQelRenderPlugInBase* plugIn) { m_pOwnerRenderPlugInBase = plugIn; }

  bool IsVisible(int pos) const;
  // Calls OnShow / OnHide at once when the visibility changes; SHOW stays marked changed.
  void Show(int pos, bool show);
  void PropertyLerp(int pos, float factor);
  bool Serialize(int pos, CArchive& ar);

  // The per-frame steps the mixers and the engine drive: OnHide for a layer hidden since the
  // last frame of pos, and OnShow before the first drawn frame.
  void PreRenderHide(int pos);
  void PreRenderShow(int pos);

  int GetBPM() const;
  bool IsAccent() const;
  WORD GetSoundCurrentLevel() const;
  float* GetSoundFFTLevel() const;
  HRESULT RegisterVertexShaderHandle(const char* name, DWORD handle);
  HRESULT RegisterPixelShaderHandle(const char* name, DWORD handle);
  HRESULT QueryShaderHandle(const char* name, DWORD* handle) const;
  CQelEvent* NewEvent(float life);
  void FreeEvent(CQelEvent* event);

  // The group "Common" with the visibility value "SHOW", hidden on both pos; mixers share it.
  static CQel_EnumValue* RegisterShowValue(CQelALTShortCutBaseManager* owner);

  CQelRenderPlugInBase* m_pOwnerRenderPlugInBase = nullptr;
  CQel_EnumValue* m_pShow = nullptr;  // read directly by the engine and the mixers
};
