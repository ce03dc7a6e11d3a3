// Interprets incoming MIDI bytes: modulation wheel, pitch bend and the system-exclusive message
// that sets the tempo. The system creates none and feeds none; the interface is kept complete.
#pragma once

#include <map>
#include <memory>

#include "MIDIManager_ExclusivClass.h"
#include "QelMIDIInput.h"
#include "win/types.h"

class CQelRenderEngine;

class CQelMIDIManager : public CQelMIDIInput {
 public:
  CQelMIDIManager();
  ~CQelMIDIManager() override;

  float GetPitchBend() const { return m_fPitchBend; }
  BYTE GetModulationWheel() const { return m_byModulationWheel; }
  BYTE GetTempo() const { return m_byTempo; }
  void SetOwnerRenderEngine(CQelRenderEngine* engine) { m_pOwnerRenderEngine = engine; }

 protected:
  void OnCaptureData(unsigned long length, BYTE* data) override;

 private:
  void RegisterExclusiveMessageInfo(BYTE command, unsigned long address, int length, const char* name);
  CMIDIManager_ExclusivClass* QueryExclusiveClass(BYTE command);
  void OnNoteOn(BYTE note, BYTE velocity);
  void OnControlChange(BYTE controller, BYTE value);
  void OnExclusiveMessage(unsigned long length, BYTE* data);

  CQelRenderEngine* m_pOwnerRenderEngine = nullptr;
  BYTE m_byExclusiveHeader[4] = {0x41, 0x10, 0x00, 0x06};
  float m_fPitchBend = 0.0f;
  BYTE m_byModulationWheel = 0;
  BYTE m_byTempo = 120;
  std::map<BYTE, std::unique_ptr<CMIDIManager_ExclusivClass>> m_mapExclusive;
  std::map<BYTE, std::unique_ptr<CMIDIManager_ExclusivClass>> m_mapExclusiveSecond;  // never filled
};
