#include "velmUIServices.h"

#include "ConfirmDlg.h"
#include "velmQtUIServices.h"

namespace {

IvelmUIServices* g_pServices = nullptr;

}  // namespace

IvelmUIServices& velmUIServices() {
  static velmQtUIServices qtServices;
  return g_pServices ? *g_pServices : qtServices;
}

void velmSetUIServices(IvelmUIServices* services) { g_pServices = services; }

bool velmConfirm(const char* key, UINT textId, bool notice) {
  CConfirmDlg dialog;
  dialog.m_bCancelEnabled = !notice;
  return dialog.Ask(key, textId) == IDOK;
}
