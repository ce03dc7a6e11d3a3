#include "velmMessage.h"

#include "velmStringTable.h"
#include "velmUIServices.h"

namespace {

IvelmMessageHost* g_pMessageHost = nullptr;

}  // namespace

void velmSetMessageHost(IvelmMessageHost* host) { g_pMessageHost = host; }

IvelmMessageHost* velmGetMessageHost() { return g_pMessageHost; }

int velmShowMessage(UINT id, UINT style) {
  IvelmMessageHost* host = g_pMessageHost;
  // The splash leaves before the text is even loaded, so no box ever stands behind it.
  if (host) host->BeginMessage();
  const CString text = velmLoadString(id);
  const int result = velmUIServices().MessageBox(text.str(), "velmora", style | MB_SYSTEMMODAL);
  if (host) host->EndMessage();
  return result;
}
