/*
 * Shows a settings-keyed confirmation: any stored text under WARNING skips the dialog, and only an
 * accepted dialog with its box ticked stores one.
 */
#include "velmUIServices.h"

#include "velmSettings.h"
#include "velmStringTable.h"

bool velmConfirm(const char* key, UINT textId, bool notice) {
  velmSettings* settings = velmGetSettings();
  if (settings && !settings->GetSettingString("WARNING", key, "").IsEmpty()) return true;
  bool dontShowAgain = false;
  if (!velmUIServices().Confirm(velmLoadString(textId).str(), notice, dontShowAgain)) return false;
  // Only an accepted dialog remembers the choice.
  if (dontShowAgain && settings) settings->SetSettingString("WARNING", key, "No");
  return true;
}
