/*
 * Turns raw MIDI messages into the manager's state. Note-on and control-change messages go to
 * their handlers, and pitch bend becomes a value from -1 up to just under 1. A system-exclusive
 * message whose header matches and whose command and address are registered sets a value such as
 * the tempo. The constructor registers the tempo under command 0x12. An exclusive class is created
 * per command on its first query and is kept in the manager's map.
 */
#include "QelMIDIManager.h"

#include <cstring>
#include <string_view>

#include "win/text.h"

namespace {

struct ControlName {
  const char* name;
  int id;
};
// Ends with an empty name.
constexpr ControlName kControlNames[] = {{"CTRL_TEMPO", 0}, {"", -1}};

}  // namespace

CQelMIDIManager::CQelMIDIManager() { RegisterExclusiveMessageInfo(0x12, 0x22000001, 2, "CTRL_TEMPO"); }

CQelMIDIManager::~CQelMIDIManager() = default;

CMIDIManager_ExclusivClass* CQelMIDIManager::QueryExclusiveClass(BYTE command) {
  auto& slot = m_mapExclusive[command];
  if (!slot) slot = std::make_unique<CMIDIManager_ExclusivClass>();
  return slot.get();
}

void CQelMIDIManager::RegisterExclusiveMessageInfo(BYTE command, unsigned long address, int length, const char* name) {
  CMIDIManager_ExclusivClass* exclusive = QueryExclusiveClass(command);
  std::string_view wanted(name ? name : "");
  while (!wanted.empty() && wanted.back() == ' ') wanted.remove_suffix(1);
  // The table ends at the empty name, so a name not in it registers nothing.
  for (const ControlName* entry = kControlNames; *entry->name; ++entry) {
    if (win::EqualNoCase(wanted, entry->name)) {
      exclusive->Register(static_cast<DWORD>(address), entry->id, length);
      return;
    }
  }
}

void CQelMIDIManager::OnCaptureData(unsigned long length, BYTE* data) {
  if (length == 0 || !data) return;
  const BYTE status = data[0];
  // Data bytes below 0x80 are skipped, as are note-off, timing clock (0xF8) and active sensing
  // (0xFE).
  if (status < 0x80 || (status & 0xF0) == 0x80 || status == 0xF8 || status == 0xFE) return;
  switch (status & 0xF0) {
    case 0x90:
      if (length == 3) OnNoteOn(data[1], data[2]);
      break;
    case 0xB0:
      if (length == 3) OnControlChange(data[1], data[2]);
      break;
    case 0xE0:
      // The 14-bit value is LSB data[1] plus MSB data[2], centred on 8192: bytes 0,0 give -1.0,
      // and 127,127 give 8191/8192.
      if (length == 3) m_fPitchBend = static_cast<float>((data[2] * 128 + data[1]) - 8192) / 8192.0f;
      break;
    case 0xF0:
      OnExclusiveMessage(length, data);
      break;
    default:
      break;
  }
}

void CQelMIDIManager::OnNoteOn(BYTE, BYTE) {}

void CQelMIDIManager::OnControlChange(BYTE controller, BYTE value) {
  if (controller == 1) m_byModulationWheel = value;
}

void CQelMIDIManager::OnExclusiveMessage(unsigned long length, BYTE* data) {
  unsigned long i = 0;
  while (i < length) {
    // Every byte read below lies inside the buffer: a short or cut message is passed over.
    if (i + 9 < length && std::memcmp(data + i + 1, m_byExclusiveHeader, 4) == 0) {
      const BYTE command = data[i + 5];
      const DWORD address = static_cast<DWORD>(data[i + 6]) | (static_cast<DWORD>(data[i + 7]) << 8) |
                            (static_cast<DWORD>(data[i + 8]) << 16) | (static_cast<DWORD>(data[i + 9]) << 24);
      const auto found = m_mapExclusive.find(command);
      const CMIDIManager_ExclusivClass::Entry* entry =
          found == m_mapExclusive.end() ? nullptr : found->second->Query(address);
      if (entry && entry->length >= 0 && i + 10 + static_cast<unsigned long>(entry->length) <= length) {
        unsigned value = 0;
        // Seven bits are taken from each byte, highest first: with length 2, bytes 0x01 0x05 give
        // (1<<7)|5 = 133.
        for (int n = 0; n < entry->length; ++n) value = (value << 7) | (data[i + 10 + n] & 0x7F);
        if (entry->controlId == 0) m_byTempo = static_cast<BYTE>(value);
      }
    }
    // On after the next end of exclusive.
    unsigned long end = i + 1;
    while (end < length && data[end] != 0xF7) ++end;
    // When no 0xF7 follows, end reaches length and the loop stops.
    i = end + 1;
  }
}
