// The base of everything the operator addresses by name: the engine, the layer tree, mixers,
// render layers and parameter values. Carries the name, class type, display number and the
// name-to-group map whose iteration order is the order of stored parameter records.
#pragma once

#include "mfc/cmapstringtoptr.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CQelRenderEngine;
class CQelParameter;

class CQelALTShortCutBaseManager {
 public:
  CQelALTShortCutBaseManager();
  virtual ~CQelALTShortCutBaseManager();
  virtual bool IsBooleanType();

  CQelALTShortCutBaseManager(const CQelALTShortCutBaseManager&) = delete;
  CQelALTShortCutBaseManager& operator=(const CQelALTShortCutBaseManager&) = delete;

  const char* GetInstanceID() const { return m_strInstanceID; }
  void SetInstanceID(const char* name) { m_strInstanceID = name; }
  int GetDisplayNo() const { return m_iDisplayNo; }
  void SetDisplayNo(int no) { m_iDisplayNo = no; }
  BYTE GetClassType() const { return m_byClassType; }

  CQelRenderEngine* GetRenderEngine() const { return m_pRenderEngine; }
  void SetRenderEngine(CQelRenderEngine* engine) { m_pRenderEngine = engine; }

  CMapStringToPtr* GetParameterMap() { return &m_mapParameter; }

  // Hands a change of what the render thread reads to the engine's guard, if it has one.
  void CheckEngineChange(const char* what) const;
  // Hands a read of what the render thread may write to the engine's guard, if it has one.
  void CheckEngineRead(const char* what) const;

  // Always a new, empty group; an earlier group of the same name stays alive for whoever holds
  // its values, but leaves the map.
  CQelParameter* RegisterParameter(const char* name);
  CQelParameter* QueryParameter(const char* name) const;

 protected:
  // Deletes every group the map yields; the render-layer, mixer and engine destructors call it.
  void DeleteAllParameters();

  CQelRenderEngine* m_pRenderEngine = nullptr;
  CString m_strInstanceID;
  BYTE m_byClassType = 255;
  int m_iDisplayNo;  // set from the flow file; not initialised here
  CMapStringToPtr m_mapParameter{10};
};
