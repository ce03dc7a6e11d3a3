// A named, ordered group of parameter values; its record carries no names, values are matched
// by position.
#pragma once

#include "mfc/carchive.h"
#include "mfc/cptrlist.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CQelRenderEngine;
class CQelALTShortCutBaseManager;
class CQelValueBase;

class CQelParameter {
  friend class CQelALTShortCutBaseManager;

 public:
  CQelParameter(const char* caption, CQelALTShortCutBaseManager* owner);
  virtual ~CQelParameter();

  CQelParameter(const CQelParameter&) = delete;
  CQelParameter& operator=(const CQelParameter&) = delete;

  const char* GetParameterCaption() const { return m_strCaption; }
  CQelALTShortCutBaseManager* GetOwner() const { return m_pOwner; }
  int GetValueNum() const { return m_listValue.GetCount(); }

  // kind 0 communication, 1 float, 2 enum, 3 colour, 4 string, 5 vector; anything else is null.
  CQelValueBase* NewVariable(const char* propertyName, BYTE kind, BYTE subKind);
  CQelValueBase* GetVariable(int index) const;
  int GetIndex(const CQelValueBase* value) const;
  void RemoveVariable(CQelValueBase* value);

  HRESULT InvalidateDeviceObjects();
  void PropertyLerp(int pos, float factor);
  bool Serialize(int pos, CArchive& ar);

 private:
  CQelRenderEngine* m_pRenderEngine = nullptr;
  CQelALTShortCutBaseManager* m_pOwner;
  CPtrList m_listValue{10};
  CString m_strCaption;
};
