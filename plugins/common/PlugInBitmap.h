// The bitmap object a plug-in library hands out through IconBitmap: a device-independent
// bitmap loaded from the library's own "RT_BITMAP" resource. The layer selector draws it with
// the DIB drawing operations it inherits.
#pragma once

#include "DIBImage.h"
#include "win/types.h"

class CBitmap : public CDIBImage {
 public:
  // module is the library's file name as its resources are registered ("NAME.dll").
  BOOL LoadBitmap(UINT id, const char* module) { return LoadFromResource(id, module) ? TRUE : FALSE; }
};
