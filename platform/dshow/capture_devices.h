// Video capture devices: the system device enumerator lists V4L2 cameras that can be opened
// and, after them, the virtual devices registered here (a libavdevice input such as "lavfi"
// with a test source), which stand in for a camera where there is none.
#pragma once

// friendlyName is UTF-8; format and url are handed to libavdevice as they are.
void RegisterVirtualCaptureDevice(const char* friendlyName, const char* format, const char* url);
void ClearVirtualCaptureDevices();
