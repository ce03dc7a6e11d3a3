/*
 * Keeps the process-wide choice of UI services: a pointer set by SetUIServices wins, otherwise one
 * Qt implementation built on first use.
 */
#include "uiservices/UIServices.h"

#include "uiservices/QtUIServices.h"

namespace {

IUIServices* g_pServices = nullptr;

}  // namespace

IUIServices& UIServices() {
  static CQtUIServices qtServices;
  return g_pServices ? *g_pServices : qtServices;
}

void SetUIServices(IUIServices* services) { g_pServices = services; }
