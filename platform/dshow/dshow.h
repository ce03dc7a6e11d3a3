// Everything of the DirectShow stand-in the system's media classes include.
#pragma once

#include "dshow/capture_devices.h"
#include "dshow/com.h"
#include "dshow/qedit.h"
#include "dshow/streams.h"
#include "dshow/strmif.h"
#include "dshow/uuids.h"
