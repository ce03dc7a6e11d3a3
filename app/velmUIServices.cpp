/*
 * Picks the UI services: the ones set by velmSetUIServices, or else a built-in Qt set. velmConfirm
 * skips asking when the key's WARNING setting holds text, and stores "No" there whenever the box
 * was ticked, accepted or not.
 */
#include "velmUIServices.h"

#include "velmApp.h"
#include "velmQtUIServices.h"
#include "velmStringTable.h"

namespace {

IvelmUIServices* g_pServices = nullptr;

}  // namespace

IvelmUIServices& velmUIServices() {
  static velmQtUIServices qtServices;
  return g_pServices ? *g_pServices : qtServices;
}

void velmSetUIServices(IvelmUIServices* services) { g_pServices = services; }

bool velmConfirm(const char* key, UINT textId, bool notice) {
  CvelmApp* app = velmGetApp();
  if (app && !app->GetSettingString("WARNING", key, "").IsEmpty()) return true;
  bool dontShowAgain = false;
  const bool accepted = velmUIServices().Confirm(velmLoadString(textId).str(), notice, dontShowAgain);
  if (app && dontShowAgain) app->SetSettingString("WARNING", key, "No");
  return accepted;
}
