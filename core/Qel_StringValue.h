// Kind 4: a text per pos.
#pragma once

#include "QelValueBase.h"

class CQel_StringValue : public CQelValueBase {
 public:
  CQel_StringValue();
  bool Serialize(int pos, CArchive& ar) override;

  void SetCaption(int pos, const char* text);
  const char* GetCaption(int pos) const {
    CheckEngineRead("a value read");
    return m_strCaption[pos & 1];
  }

  // Indexed by pos & 1, so pos 2 reads and writes the same text as pos 0.
  CString m_strCaption[2];
};
