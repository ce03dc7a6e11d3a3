// The capture devices of a category and their names, shared by the camera and sound capture.
#pragma once

#include <string>

#include "dshow/dshow.h"

namespace mediaio {

// The devices of a category; S_FALSE with no enumerator when there is none.
HRESULT EnumerateDevices(REFCLSID category, IEnumMoniker** monikers);
// The "FriendlyName" of a device moniker as UTF-8, empty when it has none.
std::string FriendlyName(IMoniker* moniker);
// A capture graph builder working on `graph`.
HRESULT CreateCaptureGraphBuilder(IGraphBuilder* graph, ICaptureGraphBuilder2** builder);

}  // namespace mediaio
