// CStringList: a list of texts.
#pragma once

#include "mfc/clist.h"
#include "mfc/cstring.h"

class CStringList : public CList<CString, const CString&> {
 public:
  using CList<CString, const CString&>::CList;
};
