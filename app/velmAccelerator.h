// Accelerator table 113 of the output window: keys that work in every window of the UI thread.
#pragma once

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

// Command ids the table sends to the output window.
enum : WORD {
  ID_SCENE_RECALL_FIRST = 32806,
  ID_SCENE_RECALL_LAST = 32841,
  ID_APPLY_TO_SCREEN = 32772,
  ID_SCREEN_MODE = 32843,
  ID_PLAY_MODE = 32845,
  ID_CLEAR = 32846,
  ID_TAKE_RECORD = 32851,
  ID_TAKE_STOP_PLAY = 32852,
};

// The command of a key with its Shift and Ctrl state, or 0 when the table has none.
WORD velmTranslateAccelerator(WORD virtualKey, bool shift, bool control);

// The virtual key of a Qt key code, or 0 for keys the table does not use.
WORD velmVirtualKeyFromQt(int qtKey);
