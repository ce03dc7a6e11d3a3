#include "TakeData.h"

TakeData::TakeData() = default;

TakeData::~TakeData() = default;

void TakeData::Reset() {
  m_strPath.Empty();
  m_byFlags = 0;
  ClearEvents();
  m_byChanged = 0;
}

// TODO(takes): the events, their playback and the take file.
void TakeData::ClearEvents() {}

void TakeData::BeginRecording(float t) {
  m_byChanged = 1;
  m_fStartTime = t;
}

void TakeData::BeginPlayback(float t) { m_fStartTime = t; }

bool TakeData::Play(float, bool) { return false; }

bool TakeData::Serialize(CArchive&) {
  m_byChanged = 0;
  return false;
}

int TakeData::GetEventCount() const { return 0; }

void TakeData::AddSceneEvent(float, int) {}

CMemFile* TakeData::AddEngineEvent(float) { return nullptr; }

CMemFile* TakeData::AddValueEvent(float, bool, const char*, const char*, int) { return nullptr; }

CMemFile* TakeData::AddLayerEvent(float, bool, const char*) { return nullptr; }

CMemFile* TakeData::AddArcballEvent(float) { return nullptr; }

void TakeData::AddEndMarker(float) {}
