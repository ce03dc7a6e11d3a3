// CPtrArray: an array of untyped pointers; the array owns none of them.
#pragma once

#include "mfc/carray.h"

class CPtrArray : public CArray<void*, void*> {};
