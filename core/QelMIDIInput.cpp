#include "QelMIDIInput.h"

#include "win/event.h"

namespace {
// The handle marker of "no event", as Windows spells INVALID_HANDLE_VALUE.
HANDLE NoEvent() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }
}  // namespace

CQelMIDIInput::CQelMIDIInput() : m_hEvent(NoEvent()) {}

void CQelMIDIInput::OnCaptureData(unsigned long, BYTE*) {}

CQelMIDIInput::~CQelMIDIInput() {
  for (IUnknown*& unknown : m_pInterface) {
    if (unknown) unknown->Release();
    unknown = nullptr;
  }
  if (m_hEvent != NoEvent() && m_hEvent != nullptr) CloseHandle(m_hEvent);
}
