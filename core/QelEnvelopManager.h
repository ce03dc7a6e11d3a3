// The engine's named envelope curves. The engine registers one constant curve at start-up; the
// facility is otherwise unused but complete.
#pragma once

#include "mfc/carchive.h"
#include "mfc/cmapstringtoptr.h"
#include "mfc/cstring.h"

class CQelEnvelopContainer;
class CQelEnvelop_KeyFramedParam;

class CQelEnvelopManager {
 public:
  CQelEnvelopManager() = default;
  virtual ~CQelEnvelopManager();
  CQelEnvelopManager(const CQelEnvelopManager&) = delete;
  CQelEnvelopManager& operator=(const CQelEnvelopManager&) = delete;

  // Registers "@DEFAULT_CONST1" (one step key of value 1 at time 0) and selects it.
  void Initialization();
  // Makes the curve's stream with a step of one frame and stores both under the name; with drop
  // the curve is deleted and only the stream kept. An entry of the same name is replaced and
  // freed (the selection follows to the new one). Ownership of the curve passes in either case.
  CQelEnvelopContainer* RegisterEnvelop(const char* name, CQelEnvelop_KeyFramedParam* curve, bool drop);
  CQelEnvelopContainer* GetSelectedEnvelop() const { return m_pSelected; }

 private:
  // store: int32 count, then per entry its name and curve record (a dropped curve as no keys);
  // load: the same, each curve registered with drop.
  void Serialize(CArchive& ar);

  CMapStringToPtr m_mapEnvelop{10};
  CQelEnvelopContainer* m_pSelected = nullptr;
  CString m_strDefaultName;
};
