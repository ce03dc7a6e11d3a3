#include "velmDialogs.h"

// Until the dialogs are there, the commands do what OK with the shown values would do.

bool velmRunSettingsSheet(QWidget*) { return false; }

bool velmRunScreenSizeDialog(QWidget*, int&) { return false; }

void velmRunAboutBox(QWidget*) {}

bool velmRunTakeInfoDialog(QWidget*, BYTE&) { return true; }
