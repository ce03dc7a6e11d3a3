// Audio input devices for the device enumerator (internal to the layer).
#pragma once

#include <string>
#include <vector>

#include "dshow/streams.h"

namespace dshow {

// The names of the SDL capture devices.
std::vector<std::string> AudioCaptureDevices();
// A capture filter of that device, one reference.
IBaseFilter* CreateAudioCaptureFilter(const std::string& device);

}  // namespace dshow
