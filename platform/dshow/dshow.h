// Everything of the DirectShow stand-in the system's media classes include.
#pragma once

#include "dshow/capture_devices.h"
#include "dshow/com.h"
#include "dshow/qedit.h"
#include "dshow/streams.h"
#include "dshow/strmif.h"
#include "dshow/uuids.h"

#include <cstddef>
#include <string>

// Not of DirectShow: why the last movie file opened on this thread was refused for what it is (a
// playlist or a list that names further files or addresses), or "" when it was not. The graph
// calls only say that a file failed; the program's log wants the reason. Reading it clears it.
std::string DShowTakeOpenRefusal();

// Not of DirectShow: the events a filter graph holds that no one has taken yet, for tests; 0
// for anything else.
std::size_t DShowQueuedGraphEvents(IUnknown* graph);
