// CPtrList: a list of untyped pointers; the list owns none of them.
#pragma once

#include "mfc/clist.h"

class CPtrList : public CList<void*, void*> {
 public:
  using CList<void*, void*>::CList;
};
