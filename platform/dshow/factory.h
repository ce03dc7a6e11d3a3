// Object creation by class id for CoCreateInstance (internal to the layer).
#pragma once

#include "dshow/strmif.h"

namespace dshow {

// A new object with one reference, or null when the class is not one of ours.
IUnknown* CreateObject(REFCLSID clsid);

IUnknown* CreateFilterGraph();
IUnknown* CreateCaptureGraphBuilder();
IUnknown* CreateSystemDeviceEnum();
IUnknown* CreateMediaDet();
IUnknown* CreateSampleGrabber();
IUnknown* CreateNullRenderer();
IUnknown* CreateVideoRenderer();
IUnknown* CreateAudioRenderer();
IUnknown* CreateColourConverter();
IUnknown* CreateSmartTee();

}  // namespace dshow
