// The base of MIDI input: holds the device interfaces and the notification event a MIDI device
// subclass would obtain, and releases them. Nothing here opens a device (the program has none).
#pragma once

#include "win/types.h"

class CQelMIDIInput {
 public:
  static constexpr int kInterfaceCount = 5;

  CQelMIDIInput();
  CQelMIDIInput(const CQelMIDIInput&) = delete;
  CQelMIDIInput& operator=(const CQelMIDIInput&) = delete;

  // Incoming MIDI bytes of one message (or a run of system-exclusive messages).
  virtual void OnCaptureData(unsigned long length, BYTE* data);
  virtual ~CQelMIDIInput();

 protected:
  IUnknown* m_pInterface[kInterfaceCount] = {};
  HANDLE m_hEvent;
};
