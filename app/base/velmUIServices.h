// The program's names for the one seam through which it asks its user anything (message boxes,
// confirmations, file and folder choosers, a web page), shared with the converter. The program
// installs its own Qt dialogs behind it at start (velmQtUIServices); tests put a script in its
// place.
#pragma once

#include "uiservices/UIServices.h"
#include "win/types.h"

using IvelmUIServices = IUIServices;

// The services in use.
inline IvelmUIServices& velmUIServices() { return UIServices(); }
// Null puts Qt's plain dialogs back. The caller keeps ownership.
inline void velmSetUIServices(IvelmUIServices* services) { SetUIServices(services); }

// The confirmation named key (a key of the settings section WARNING) with the text of the string
// id: skipped as accepted when the key holds any text; ticking the box and accepting writes "No"
// to the key. A notice has its Cancel disabled.
bool velmConfirm(const char* key, UINT textId, bool notice);
