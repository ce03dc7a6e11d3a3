// Accelerator table 113 of the output window: keys that work in every window of the UI thread.
#pragma once

#include "velmCommandIds.h"
#include "win/types.h"

// fVirt bits of an accelerator entry, with their Win32 values.
#define FVIRTKEY 0x01
#define FSHIFT 0x04
#define FCONTROL 0x08

struct velmAccelerator {
  BYTE fVirt;
  WORD key;  // virtual key
  WORD cmd;
};

// The command of a key with its Shift and Ctrl state, or 0 when the table has none.
WORD velmTranslateAccelerator(WORD virtualKey, bool shift, bool control);

// The virtual key of a Qt key code, or 0 for keys the table does not use.
WORD velmVirtualKeyFromQt(int qtKey);
