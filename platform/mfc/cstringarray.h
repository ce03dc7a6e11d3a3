// CStringArray: an array of texts.
#pragma once

#include "mfc/carray.h"
#include "mfc/cstring.h"

class CStringArray : public CArray<CString, const CString&> {};
