#include "Take.h"

#include "DShowRenderSound.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "mfc/cexception.h"
#include "mfc/cmemfile.h"
#include "velmEngineDoor.h"
#include "velmShow.h"

namespace {

// Writes what with a body archive; a record that cannot be written leaves what was written.
template <typename Write>
void WriteBody(CMemFile* body, Write write) {
  if (!body) return;
  try {
    CArchive ar(body, CArchive::store);
    write(ar);
    ar.Close();
  } catch (const CException&) {
  }
}

}  // namespace

Take::Take(velmShow* show) : m_pShow(show) { m_data.SetOwner(this); }

Take::~Take() = default;

// ---------------------------------------------------------------------------------------------
// The sound track

void Take::SetSoundTrackPlayer(CDShowRenderSound* player) {
  m_pSoundTrack = player;
  m_bSoundTrackLoaded = false;
}

bool Take::LoadSoundTrack(const char* path) {
  m_bSoundTrackLoaded = m_pSoundTrack && path && SUCCEEDED(m_pSoundTrack->LoadFromFile(path));
  return m_bSoundTrackLoaded;
}

void Take::RunSoundTrack(bool run) {
  if (!m_bSoundTrackLoaded || !m_pSoundTrack) return;
  if (run) {
    m_pSoundTrack->SetPosition(0);
    m_pSoundTrack->ChangeMediaControlState(Running);
  } else {
    m_pSoundTrack->ChangeMediaControlState(Stopped);
    m_pSoundTrack->SetPosition(0);
  }
}

// ---------------------------------------------------------------------------------------------
// The state machine

bool Take::StartRecording() {
  CQelRenderEngine* engine = m_pShow ? m_pShow->GetEngine() : nullptr;
  // Recording starts only from rest, never over a take that plays.
  if (!engine || m_pShow->GetTakeState() != velmShow::kTakeIdle) return false;
  velmEngineDoor* door = m_pShow->GetEngineDoor();
  {
    velmEngineDoor::Hold hold(door, "start recording");
    engine->AllHide(1);
  }
  emit outputChanged();
  m_data.ClearEvents();
  RunSoundTrack(true);
  const double t = m_pShow->GetTime();
  m_data.BeginRecording(t);
  m_pShow->SetTakeState(velmShow::kTakeRecording);
  // The take starts from what the output shows.
  velmEngineDoor::Hold hold(door, "start recording");
  WriteBody(m_data.AddEngineEvent(t), [engine](CArchive& ar) { engine->Serialize(0, ar); });
  return true;
}

void Take::Stop() {
  if (!m_pShow) return;
  if (m_pShow->GetTakeState() == velmShow::kTakeRecording) m_data.AddEndMarker(m_pShow->GetTime());
  m_pShow->SetTakeState(velmShow::kTakeIdle);
  RunSoundTrack(false);
}

bool Take::Play() {
  CQelRenderEngine* engine = m_pShow ? m_pShow->GetEngine() : nullptr;
  const BYTE state = m_pShow ? m_pShow->GetTakeState() : static_cast<BYTE>(velmShow::kTakeIdle);
  if (!engine || state == velmShow::kTakeRecording || state == velmShow::kTakeExporting) return false;
  m_pShow->SetPlayMode(true);
  RunSoundTrack(true);
  {
    // The take's opening state goes on in the hold of the hide, so no frame is drawn in between
    // (it would be black): at the first start as at every loop point.
    velmEngineDoor::Hold hold(m_pShow->GetEngineDoor(), "play the take");
    engine->AllHide(0);
    engine->AllHide(1);
    m_data.BeginPlayback(m_pShow->GetTime());
    m_data.PlayOpening();
  }
  m_pShow->SetTakeState(velmShow::kTakePlaying);
  emit outputChanged();
  return true;
}

void Take::Restart() { Play(); }

bool Take::OnRecordKey() {
  return m_pShow && m_pShow->GetTakeState() == velmShow::kTakeIdle && StartRecording();
}

void Take::OnStopOrPlayKey() {
  if (!m_pShow) return;
  if (m_pShow->GetTakeState() != velmShow::kTakeIdle)
    Stop();
  else if (m_data.GetEventCount() > 0)
    Play();
}

float Take::Tick() {
  if (!m_pShow) return -1.0f;
  const double t = m_pShow->GetTime();
  if (m_pShow->GetTakeState() == velmShow::kTakePlaying && !m_data.Play(t, false)) Stop();
  const BYTE state = m_pShow->GetTakeState();
  if (state == velmShow::kTakeIdle) return -1.0f;
  const float elapsed = static_cast<float>(t - m_data.GetStartTime());
  // The export keeps its own clock and only the take's own limit.
  if (state != velmShow::kTakeExporting && elapsed > velmShow::kTakeLimitSeconds) Stop();
  return elapsed;
}

// ---------------------------------------------------------------------------------------------
// Recording

void Take::RecordValue(CQelValueBase* value, CQelALTShortCutBaseManager* fallback) {
  if (!value || !m_pShow) return;
  CQelParameter* group = value->GetOwnerParameter();
  // The event names the layer whose group holds the value: a public slot may show a value of
  // another layer than the current one, and playback looks the value up by that name.
  CQelALTShortCutBaseManager* layer = group ? group->GetOwner() : nullptr;
  if (!layer || (layer->GetClassType() != 0 && layer->GetClassType() != 1)) layer = fallback;
  if (!layer || !group) return;
  CMemFile* body = m_data.AddValueEvent(m_pShow->GetTime(), layer->GetClassType() == 1, layer->GetInstanceID(),
                                        group->GetParameterCaption(), group->GetIndex(value));
  // A fade may be moving the value in the frames.
  velmEngineDoor::Hold hold(m_pShow->GetEngineDoor(), "record a value");
  WriteBody(body, [value](CArchive& ar) { value->Serialize(0, ar); });
}

void Take::RecordLayer(CQelALTShortCutBaseManager* layer) {
  if (!layer || !m_pShow) return;
  const bool mixer = layer->GetClassType() == 1;
  if (!mixer && layer->GetClassType() != 0) return;
  CMemFile* body = m_data.AddLayerEvent(m_pShow->GetTime(), mixer, layer->GetInstanceID());
  velmEngineDoor::Hold hold(m_pShow->GetEngineDoor(), "record a layer");
  WriteBody(body, [layer, mixer](CArchive& ar) {
    if (mixer)
      static_cast<CQelMixerBase*>(layer)->Serialize(0, ar);
    else
      static_cast<CQelRenderBase*>(layer)->Serialize(0, ar);
  });
}

// ---------------------------------------------------------------------------------------------
// The movie export

void Take::BeginExport(const std::function<void()>& startFrames) {
  CQelRenderEngine* engine = m_pShow ? m_pShow->GetEngine() : nullptr;
  if (!engine) return;
  velmEngineDoor* door = m_pShow->GetEngineDoor();
  {
    velmEngineDoor::Hold hold(door, "begin the export");
    engine->AllHide(0);
    engine->AllHide(1);
  }
  m_pShow->SetCurrentLayer(nullptr);
  m_pShow->ClearPublicSlots();
  // The opening's events are played as the export plays every later one.
  m_pShow->SetTakeState(velmShow::kTakeExporting);
  // The first frame shows the take's opening state, not the hidden output nor a transition from
  // the live picture, whatever was on the output or played before: the movie is the take's alone.
  velmEngineDoor::Hold hold(door, "begin the export");
  m_data.BeginPlayback(0.0);
  m_data.PlayOpening();
  engine->RestartOutput();
  if (startFrames) startFrames();
}

bool Take::PlayExport(double time) { return m_data.Play(time, true); }

void Take::EndExport() {
  if (m_pShow) m_pShow->SetTakeState(velmShow::kTakeIdle);
}
