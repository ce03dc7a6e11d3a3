// Kind 2: a list of candidate texts and a selected index per pos (255 = none).
#pragma once

#include <atomic>

#include "QelValueBase.h"
#include "mfc/cstringlist.h"

class CQel_EnumValue : public CQelValueBase {
 public:
  CQel_EnumValue();
  bool IsBooleanType() override;
  bool Serialize(int pos, CArchive& ar) override;

  int AddCandidacy(const char* text);
  void ClearCandidacy();
  const char* GetCandidacy(int index) const;
  BYTE GetCandidacyCount() const { return static_cast<BYTE>(m_listCandidacy.GetCount()); }

  BYTE SetValue(int pos, BYTE index);
  BYTE SetValue(BYTE index);
  BYTE GetSelectedIndex(int pos) const {
    CheckEngineRead("a value read");
    return m_bySelected[pos & 1];
  }
  void SetBooleanType(bool boolean) { m_bBooleanType = boolean; }

  CStringList m_listCandidacy{10};
  // Read for display on the UI thread while a frame may change it.
  std::atomic<BYTE> m_bySelected[2] = {255, 255};
  bool m_bBooleanType = false;
};
